// CP437 to UTF-8 for what the caller receives, UTF-8 to CP437 for what the
// caller types; the glyphs are those the local terminal back end shows.

#include "platform/charset.h"

#include <string_view>

#include "console/cp437.h"

namespace {

constexpr std::string_view kClear = "\x1b[2J";
constexpr std::string_view kHome = "\x1b[H";

}  // namespace

void Utf8Output::encode(const std::uint8_t* in, std::size_t n, std::string& out) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = in[i];
        if (b < 0x80)
            out.push_back(static_cast<char>(b));
        else
            out += cp437_utf8(b);
        if (b == static_cast<std::uint8_t>(kClear[clear_seen_]))
            ++clear_seen_;
        else
            clear_seen_ = b == 0x1B ? 1 : 0;
        if (clear_seen_ == kClear.size()) {
            out += kHome;
            clear_seen_ = 0;
        }
    }
}

// A whole character: its CP437 byte when the PC shows it at 80h-FFh.
void Utf8Input::finish(std::string& out) const {
    const int b = cp437_from_code_point(code_);
    out.push_back(b >= 0x80 ? static_cast<char>(b) : '?');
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

// A malformed sequence gives one "?" for the part read so far, and the byte
// that broke it starts afresh, so no valid character after it is lost.
void Utf8Input::decode(const std::uint8_t* in, std::size_t n, std::string& out) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = in[i];
        if (need_ == 0) {
            start(b, out);
            continue;
        }
        if (b < low_ || b > high_) {
            need_ = 0;
            out.push_back('?');
            start(b, out);
            continue;
        }
        low_ = 0x80;
        high_ = 0xBF;
        code_ = (code_ << 6) | (b & 0x3F);
        if (--need_ == 0) finish(out);
    }
}
