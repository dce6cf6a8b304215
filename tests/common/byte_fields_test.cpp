// ascii_upper over every byte, and the little-endian fields over record bytes.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "common/ascii.h"
#include "common/little_endian.h"

namespace {

// Only a to z change: the code page's letters (0x80 and up) and the
// characters beside the alphabet ('@', '[', '`', '{') stay as they are.
TEST(AsciiUpper, ChangesOnlyATOZ) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const std::uint8_t want = (b >= 'a' && b <= 'z') ? static_cast<std::uint8_t>(b - 32) : byte;
        EXPECT_EQ(ascii_upper(byte), want) << b;
        EXPECT_EQ(static_cast<std::uint8_t>(ascii_upper(static_cast<char>(byte))), want) << b;
    }
    EXPECT_EQ(ascii_upper("mary-ann o'\x84t {`@}"), "MARY-ANN O'\x84T {`@}");
}

// High bytes must not spread as sign bits: 0xFF 0x80 is 0x80FF, not -1.
TEST(LittleEndian, ReadsAndWritesFieldsInsideARecord) {
    std::array<std::uint8_t, 8> r = {0xFF, 0x80, 0x01, 0x02, 0x03, 0xFE, 0, 0};
    const std::span<const std::uint8_t, 8> bytes(r);
    EXPECT_EQ(le16(bytes.subspan<0, 2>()), 0x80FFU);
    EXPECT_EQ(le32(bytes.subspan<2, 4>()), 0xFE030201U);
    put_le16(std::span(r).subspan<6, 2>(), 0xBEEF);
    EXPECT_EQ(r[6], 0xEF);
    EXPECT_EQ(r[7], 0xBE);
    put_le32(std::span(r).subspan<0, 4>(), 0x12345678U);
    EXPECT_EQ(r, (std::array<std::uint8_t, 8>{0x78, 0x56, 0x34, 0x12, 0x03, 0xFE, 0xEF, 0xBE}));
}

}  // namespace
