// The real-mode memory model and the register block of interrupt calls.

#include "pc/realmode_memory.h"

#include <algorithm>
#include <vector>

namespace {

// Allocations live in conventional memory, above where DOS itself would sit
// and below the video memory at A000h.
constexpr std::uint16_t kFirstSegment = 0x1000;
constexpr std::uint16_t kEndSegment = 0xA000;

// Built on first use, so a call made while other files' globals are still being constructed finds
// it ready.
std::vector<std::uint8_t>& memory() {
    static std::vector<std::uint8_t> bytes(kRealModeSize, 0);
    return bytes;
}

// Only realmode_alloc moves this, and only upwards, so blocks never overlap and none is reused.
std::uint16_t g_next_segment = kFirstSegment;

}  // namespace

std::uint32_t realmode_linear(FarPtr p) {
    // FFFFh:0010h sums to 100000h, which the mask turns into 0.
    return ((std::uint32_t{p.segment} << 4) + p.offset) & (kRealModeSize - 1);
}

std::uint8_t realmode_peek(FarPtr p, std::uint16_t index) {
    const FarPtr at{p.segment, static_cast<std::uint16_t>(p.offset + index)};
    return memory()[realmode_linear(at)];
}

void realmode_poke(FarPtr p, std::uint16_t index, std::uint8_t value) {
    const FarPtr at{p.segment, static_cast<std::uint16_t>(p.offset + index)};
    memory()[realmode_linear(at)] = value;
}

FarPtr realmode_alloc(std::uint16_t size) {
    // Rounds up to 16-byte paragraphs: 17 bytes take 2. Size 0 still takes one, so its address is
    // not shared with the next block.
    const std::uint32_t paragraphs = std::max<std::uint32_t>(1, (std::uint32_t{size} + 15) / 16);
    // A refused request leaves g_next_segment alone, so a smaller one may still fit.
    if (g_next_segment + paragraphs > kEndSegment) return {};
    const FarPtr p{g_next_segment, 0};
    g_next_segment = static_cast<std::uint16_t>(g_next_segment + paragraphs);
    for (std::uint16_t i = 0; i < size; ++i) realmode_poke(p, i, 0);
    return p;
}

FarPtr realmode_place_text(std::string_view text) {
    // Longer text is cut to FFFEh characters, so that n + 1 still fits in 16 bits.
    const std::size_t n = text.size() < 0xFFFF ? text.size() : 0xFFFE;
    const FarPtr p = realmode_alloc(static_cast<std::uint16_t>(n + 1));
    if (p.is_null()) return p;
    // The ending NUL is not written here: realmode_alloc has already zeroed byte n.
    for (std::size_t i = 0; i < n; ++i) {
        realmode_poke(p, static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(text[i]));
    }
    return p;
}

std::string realmode_read_text(FarPtr p, std::uint16_t max_chars) {
    std::string text;
    for (std::uint16_t i = 0; i < max_chars; ++i) {
        const std::uint8_t c = realmode_peek(p, i);
        if (c == 0) break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}
