#pragma once
// Little-endian 16- and 32-bit fields of the DOS records, read and written
// over byte spans whose size is part of the type, so an offset past a
// fixed-size record is a compile error (subspan<Offset, 2>()).

#include <cstdint>
#include <span>

constexpr std::uint16_t le16(std::span<const std::uint8_t, 2> b) {
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

constexpr std::uint32_t le32(std::span<const std::uint8_t, 4> b) {
    return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
           (std::uint32_t{b[3]} << 24);
}

constexpr void put_le16(std::span<std::uint8_t, 2> b, std::uint16_t v) {
    b[0] = static_cast<std::uint8_t>(v & 0xFFU);
    b[1] = static_cast<std::uint8_t>(v >> 8);
}

constexpr void put_le32(std::span<std::uint8_t, 4> b, std::uint32_t v) {
    for (auto& byte : b) {
        byte = static_cast<std::uint8_t>(v & 0xFFU);
        v >>= 8;
    }
}
