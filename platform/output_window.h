#pragma once
// The output window: room a line holds open at the end of its queue, so that
// a byte the drivers send one at a time goes in without a call. Each byte is
// looked up in a table of what goes on the wire for it (itself on a plain
// line, its UTF-8 form on a ,utf8 line); a byte the table leaves out, or one
// past the window's count, is to take the line's usual way.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// What the window puts on the wire for one byte: len bytes (1 to 3), or
// nothing when len is 0 and the byte takes the usual way.
struct WindowCode {
    std::array<std::uint8_t, 3> bytes;
    std::uint8_t len;
};
static_assert(sizeof(WindowCode) == 4);
using WindowCodes = std::array<WindowCode, 256>;

// The tables: every byte as itself; every byte but telnet's IAC (which the
// framing doubles); and a ,utf8 line's, with 80h-FFh as their glyphs' UTF-8
// forms and ESC left out, since the translation watches for a clear.
enum class WindowKind : std::uint8_t { kPlain, kTelnet, kUtf8 };
const WindowCodes& window_codes(WindowKind kind);
// The most bytes one code of the kind puts.
constexpr std::size_t window_code_max(WindowKind kind) {
    return kind == WindowKind::kUtf8 ? 3 : 1;
}

class OutputWindow {
  public:
    // One byte into the window; false when it is to go the usual way.
    bool put(std::uint8_t b) {
        if (puts_left_ == 0) return false;
        const WindowCode code = (*codes_)[b];
        if (code.len == 0) return false;
        --puts_left_;
        std::memcpy(next_, &code, sizeof code);  // the bytes past len land in the spare room
        next_ += code.len;
        return true;
    }

    // The room to reserve for puts bytes of the kind: the codes' bytes and
    // the spare room the last code's whole copy may reach into.
    static constexpr std::size_t room_for(std::size_t puts, WindowKind kind) {
        return puts * window_code_max(kind) + sizeof(WindowCode) - 1;
    }
    // Opens over room_for(puts, kind) bytes at `at`, for at most puts bytes.
    void open(std::uint8_t* at, std::size_t puts, WindowKind kind) {
        codes_ = &window_codes(kind);
        start_ = next_ = at;
        end_ = at + room_for(puts, kind);
        puts_ = puts_left_ = puts;
    }
    bool is_open() const { return end_ != nullptr; }
    // The reserved room not used yet.
    std::size_t unused() const { return static_cast<std::size_t>(end_ - next_); }

    // What a closed window took: the bytes it wrote and the bytes put (each
    // of which counts as one write and one ask of the line).
    struct Taken {
        std::size_t wire_bytes = 0;
        std::size_t puts = 0;
    };
    Taken close() {
        const Taken taken{static_cast<std::size_t>(next_ - start_), puts_ - puts_left_};
        start_ = next_ = end_ = nullptr;
        puts_ = puts_left_ = 0;
        return taken;
    }

  private:
    const WindowCodes* codes_ = &window_codes(WindowKind::kPlain);
    std::uint8_t* start_ = nullptr;
    std::uint8_t* next_ = nullptr;
    std::uint8_t* end_ = nullptr;
    std::size_t puts_ = 0;
    std::size_t puts_left_ = 0;
};
