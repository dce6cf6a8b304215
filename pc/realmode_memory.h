#pragma once
// A small model of the PC's real-mode address space and of the register block
// that an interrupt call passes. The FOSSIL and DigiDriver stand-ins place
// their texts here and answer with far pointers, and the kit hands them far
// pointers to its own buffers, as a program on the PC would.

#include <cstdint>
#include <string>
#include <string_view>

// A segment:offset address; the linear address is segment * 16 + offset,
// wrapped to 1 MiB as on a PC with the A20 line off.
struct FarPtr {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;

    bool is_null() const { return segment == 0 && offset == 0; }
    friend bool operator==(const FarPtr&, const FarPtr&) = default;
};

// The general registers and segment registers of an interrupt call.
struct RealModeRegs {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    std::uint16_t si = 0;
    std::uint16_t di = 0;
    std::uint16_t ds = 0;
    std::uint16_t es = 0;

    std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
    std::uint8_t al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
    std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
    std::uint8_t bl() const { return static_cast<std::uint8_t>(bx & 0xFF); }
    void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
    void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
    void set_ax(std::uint8_t high, std::uint8_t low) {
        ax = static_cast<std::uint16_t>((high << 8) | low);
    }
};

inline constexpr std::uint32_t kRealModeSize = 0x100000;

std::uint32_t realmode_linear(FarPtr p);

// Byte p + index, the index wrapping within the segment as the CPU does.
std::uint8_t realmode_peek(FarPtr p, std::uint16_t index);
void realmode_poke(FarPtr p, std::uint16_t index, std::uint8_t value);

// Reserves size zeroed bytes at a fresh paragraph, as DOS allocates memory;
// gives a null pointer when the model is full.
FarPtr realmode_alloc(std::uint16_t size);

// Places a NUL-ended copy of text in fresh memory and gives its address.
FarPtr realmode_place_text(std::string_view text);

// The characters at p up to the first NUL, at most max_chars of them.
std::string realmode_read_text(FarPtr p, std::uint16_t max_chars);
