// The code page table: facts of the PC character set, and the reverse lookup
// that typed characters go through.

#include "console/cp437.h"

#include <gtest/gtest.h>

namespace {

// Checks the table from code page bytes to Unicode in both directions, using known glyphs, their
// UTF-8 form and a round trip through the reverse lookup.
TEST(Cp437, KnownGlyphs) {
    const struct {
        int byte;
        char32_t cp;
    } cases[] = {
        {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'},
        {0x1A, U'\u2192'}, {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},
        {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'},
        {0xB0, U'\u2591'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xDB, U'\u2588'},
        {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xF9, U'\u2219'}, {0xFE, U'\u25A0'},
        {0xFF, U'\u00A0'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp437_code_point(static_cast<std::uint8_t>(c.byte)), c.cp) << c.byte;
    }
    // One case for each encoded length: a line-drawing character takes three bytes, an accented
    // letter two and plain ASCII one.
    EXPECT_EQ(cp437_utf8(0xC9), "\xE2\x95\x94");
    EXPECT_EQ(cp437_utf8(0x82), "\xC3\xA9");
    EXPECT_EQ(cp437_utf8('Z'), "Z");
}

TEST(Cp437, EveryGlyphButTheBlanksIsDistinctAndMapsBack) {
    // Bytes 0x00 and 0x20 both show as a space, so the reverse lookup cannot return both, and the
    // loop leaves them out. Byte 0xFF is a no-break space, a separate code point, and must map
    // back.
    for (int b = 1; b < 256; ++b) {
        if (b == 0x20) continue;
        const char32_t cp = cp437_code_point(static_cast<std::uint8_t>(b));
        EXPECT_EQ(cp437_from_code_point(cp), b) << b;
    }
    // The euro sign is not in this code page, and -1 cannot be mistaken for a byte.
    EXPECT_EQ(cp437_from_code_point(U'\u20AC'), -1);
}

}  // namespace
