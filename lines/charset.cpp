// CP437 to UTF-8 for what the caller receives, UTF-8 to CP437 for what the
// caller types; the glyphs are those the local terminal back end shows.

#include "lines/charset.h"

#include <array>
#include <cassert>
#include <cstring>
#include <string_view>

#include "console/cp437.h"

namespace {

constexpr std::string_view kClear = "\x1b[2J";
constexpr std::string_view kHome = "\x1b[H";

// The UTF-8 forms of the 128 upper codes, each copied whole (len tells how
// much of it counts).
struct Glyph {
    std::array<char, 4> bytes;
    std::uint8_t len;
};

std::array<Glyph, 128> make_upper_glyphs() {
    std::array<Glyph, 128> glyphs{};
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const std::string_view form = cp437_utf8(static_cast<std::uint8_t>(0x80 + i));
        std::memcpy(glyphs[i].bytes.data(), form.data(), form.size());
        glyphs[i].len = static_cast<std::uint8_t>(form.size());
    }
    return glyphs;
}

const std::array<Glyph, 128> kUpperGlyphs = make_upper_glyphs();

// Every PC glyph has a code point below this.
constexpr char32_t kGlyphsEnd = 0x2800;

// For each code point from 80h to kGlyphsEnd: the byte that shows it at
// 80h-FFh, or "?" (also where a byte below 80h shows it, which wins).
std::array<char, kGlyphsEnd - 0x80> make_code_point_bytes() {
    std::array<char, kGlyphsEnd - 0x80> bytes{};
    bytes.fill('?');
    for (int b = 255; b >= 1; --b) {
        const char32_t u = cp437_code_point(static_cast<std::uint8_t>(b));
        assert(u < kGlyphsEnd);
        if (u >= 0x80) bytes[u - 0x80] = b >= 0x80 ? static_cast<char>(b) : '?';
    }
    return bytes;
}

const std::array<char, kGlyphsEnd - 0x80> kCodePointBytes = make_code_point_bytes();

char byte_for_code_point(char32_t u) {
    return u >= 0x80 && u < kGlyphsEnd ? kCodePointBytes[u - 0x80] : '?';
}

// How many of the n bytes from `in` on are ASCII, a word at a time.
std::size_t ascii_run(const std::uint8_t* in, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, in + i, sizeof word);
        if ((word & 0x8080808080808080ULL) != 0) break;
    }
    while (i < n && in[i] < 0x80) ++i;
    return i;
}

}  // namespace

// Bytes without an ESC while no clear is partway seen: each byte as itself or
// as its glyph's UTF-8 form, written into room made for the longest forms.
void Utf8Output::encode_run(const std::uint8_t* in, std::size_t n, std::string& out) {
    const std::size_t at = out.size();
    out.resize(at + 3 * n + 1);  // the spare byte takes a whole copy's last byte
    char* to = out.data() + at;
    std::size_t i = 0;
    while (i < n) {
        const std::size_t run = ascii_run(in + i, n - i);
        std::memcpy(to, in + i, run);
        to += run;
        for (i += run; i < n && in[i] >= 0x80; ++i) {
            const Glyph& g = kUpperGlyphs[in[i] - 0x80];
            std::memcpy(to, g.bytes.data(), g.bytes.size());
            to += g.len;
        }
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
}

// Follows ESC "[2J" one byte at a time; true when the byte ends a clear.
bool Utf8Output::watch_clear(std::uint8_t b, std::string& out) {
    if (b == static_cast<std::uint8_t>(kClear[clear_seen_]))
        ++clear_seen_;
    else
        clear_seen_ = b == 0x1B ? 1 : 0;
    if (clear_seen_ < kClear.size()) return false;
    out += kHome;
    clear_seen_ = 0;
    return true;
}

// Runs up to the next ESC go whole; from an ESC on, bytes go one at a time
// until no clear is partway seen.
void Utf8Output::encode(const std::uint8_t* in, std::size_t n, std::string& out) {
    std::size_t i = 0;
    while (i < n) {
        if (clear_seen_ == 0) {
            const void* esc = std::memchr(in + i, 0x1B, n - i);
            const std::size_t end =
                esc == nullptr
                    ? n
                    : static_cast<std::size_t>(static_cast<const std::uint8_t*>(esc) - in);
            encode_run(in + i, end - i, out);
            i = end;
            if (i == n) break;
        }
        const std::uint8_t b = in[i++];
        if (b < 0x80)
            out.push_back(static_cast<char>(b));
        else
            out.append(kUpperGlyphs[b - 0x80].bytes.data(), kUpperGlyphs[b - 0x80].len);
        watch_clear(b, out);
    }
}

// A whole character: its CP437 byte when the PC shows it at 80h-FFh.
void Utf8Input::finish(std::string& out) const {
    out.push_back(byte_for_code_point(code_));
}

// The first byte of a character; the ranges of the second byte rule out
// overlong forms, surrogates and code points beyond U+10FFFF.
void Utf8Input::start(std::uint8_t b, std::string& out) {
    low_ = 0x80;
    high_ = 0xBF;
    if (b < 0x80) {
        out.push_back(static_cast<char>(b));
    } else if (b >= 0xC2 && b <= 0xDF) {
        need_ = 1;
        code_ = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need_ = 2;
        code_ = b & 0x0F;
        if (b == 0xE0) low_ = 0xA0;
        if (b == 0xED) high_ = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need_ = 3;
        code_ = b & 0x07;
        if (b == 0xF0) low_ = 0x90;
        if (b == 0xF4) high_ = 0x8F;
    } else {
        out.push_back('?');  // a stray continuation byte or one never used
    }
}

// A two- or three-byte character that lies whole at `in`, written as its
// byte; 0 when there is none, and the state machine takes the bytes.
std::size_t Utf8Input::whole_character(const std::uint8_t* in, std::size_t n, std::string& out) {
    const std::uint8_t b = in[0];
    if (b >= 0xC2 && b <= 0xDF) {
        if (n < 2 || (in[1] & 0xC0) != 0x80) return 0;
        out.push_back(byte_for_code_point(static_cast<char32_t>((b & 0x1F) << 6 | (in[1] & 0x3F))));
        return 2;
    }
    if (b < 0xE0 || b > 0xEF || n < 3) return 0;
    const std::uint8_t low = b == 0xE0 ? 0xA0 : 0x80;
    const std::uint8_t high = b == 0xED ? 0x9F : 0xBF;
    if (in[1] < low || in[1] > high || (in[2] & 0xC0) != 0x80) return 0;
    out.push_back(byte_for_code_point(
        static_cast<char32_t>((b & 0x0F) << 12 | (in[1] & 0x3F) << 6 | (in[2] & 0x3F))));
    return 3;
}

// One byte through the state machine. A malformed sequence gives one "?"
// for the part read so far, and the byte that broke it starts afresh, so no
// valid character after it is lost.
void Utf8Input::step(std::uint8_t b, std::string& out) {
    if (need_ == 0) {
        start(b, out);
        return;
    }
    if (b < low_ || b > high_) {
        need_ = 0;
        out.push_back('?');
        start(b, out);
        return;
    }
    low_ = 0x80;
    high_ = 0xBF;
    code_ = (code_ << 6) | (b & 0x3F);
    if (--need_ == 0) finish(out);
}

// Between characters, runs of ASCII go whole and whole characters through
// the table; a character cut by the end of the input or a malformed one
// goes a byte at a time.
void Utf8Input::decode(const std::uint8_t* in, std::size_t n, std::string& out) {
    std::size_t i = 0;
    while (i < n) {
        if (need_ == 0) {
            if (const std::size_t run = ascii_run(in + i, n - i)) {
                out.append(reinterpret_cast<const char*>(in + i), run);
                i += run;
                continue;
            }
            if (const std::size_t used = whole_character(in + i, n - i, out)) {
                i += used;
                continue;
            }
        }
        step(in[i++], out);
    }
}
