#pragma once
// The caller's character set, as pure filters: the door's CP437 bytes in,
// UTF-8 out; the caller's UTF-8 in, CP437 bytes out. The line does the I/O
// around them, as it does around the telnet filter.
//
// Out: 00h-7Fh pass unchanged (controls and escape sequences still work),
// 80h-FFh become the UTF-8 form of their PC glyph, and a clear (ESC "[2J")
// is followed by ESC "[H", since a UTF-8 terminal does not home on a clear.
// In: ASCII passes unchanged, a character whose glyph is one of 80h-FFh
// becomes that byte, and every other character or malformed byte becomes
// "?", so typing a glyph such as a smiley can never produce a control byte.

#include <cstddef>
#include <cstdint>
#include <string>

// The character set a line's value asks for (its suffix).
enum class LineCharset : std::uint8_t {
    kCp437,   // bytes as the kit sends them (the default)
    kUtf8,    // translated both ways
    kDetect,  // decided at start by a cursor position report
};

// The door's bytes to the caller's UTF-8.
class Utf8Output {
  public:
    // Appends the UTF-8 form of n bytes; a clear split across calls is seen.
    void encode(const std::uint8_t* in, std::size_t n, std::string& out);
    // The last bytes began what may be a clear.
    bool in_sequence() const { return clear_seen_ != 0; }

  private:
    void encode_run(const std::uint8_t* in, std::size_t n, std::string& out);
    bool watch_clear(std::uint8_t b, std::string& out);

    std::size_t clear_seen_ = 0;  // how much of ESC "[2J" the last bytes matched
};

// The caller's UTF-8 to the bytes a CP437 caller would have sent.
class Utf8Input {
  public:
    // Appends the bytes for n received ones; a character cut at the end of
    // the input is finished by the next call.
    void decode(const std::uint8_t* in, std::size_t n, std::string& out);
    // Part of a character is waiting for the rest.
    bool pending() const { return need_ > 0; }

  private:
    static std::size_t whole_character(const std::uint8_t* in, std::size_t n, std::string& out);
    void step(std::uint8_t b, std::string& out);
    void start(std::uint8_t b, std::string& out);
    void finish(std::string& out) const;

    char32_t code_ = 0;
    std::uint8_t need_ = 0;    // continuation bytes still to come
    std::uint8_t low_ = 0x80;  // the range the next continuation byte must lie in
    std::uint8_t high_ = 0xBF;
};
