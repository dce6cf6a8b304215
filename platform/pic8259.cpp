// The two cascaded 8259 interrupt controllers.

#include "platform/pic8259.h"

#include <bit>
#include <cassert>

namespace {

using Pic = pic_model::Chip;
using pic_model::chips;

constexpr int kCascade = 2;

int lowest_bit(std::uint8_t v) {
    return v == 0 ? -1 : std::countr_zero(v);
}

// The highest-priority input (lowest number) of one chip that the CPU would
// take: unmasked, requested and above every bit in service.
int chip_candidate(const Pic& p, std::uint8_t extra_requests) {
    const auto req = static_cast<std::uint8_t>((p.s.irr | extra_requests) & ~p.s.imr);
    const int top = lowest_bit(req);
    if (top < 0) return -1;
    const int serving = lowest_bit(p.s.isr);
    if (serving >= 0 && serving <= top) return -1;
    return top;
}

void chip_command(Pic& p, std::uint8_t value) {
    if (value & 0x10) {  // ICW1: initialisation; the vector bases stay fixed
        p.s.imr = 0;
        p.s.isr = 0;
        p.s.irr = 0;
        p.read_isr = false;
        // One word always follows, another unless bit 1 is set, and another if bit 0 is set: 11h
        // gives 1 + 1 + 1 = 3, which chip_mask_write counts down.
        p.init_words = 1 + ((value & 0x02) ? 0 : 1) + (value & 0x01);
        pic_model::note_requests();
        return;
    }
    if ((value & 0x18) == 0x08) {  // OCW3: register to read
        if (value & 0x02) p.read_isr = (value & 0x01) != 0;
        return;
    }
    const int kind = value & 0xE0;  // OCW2
    if (kind == 0x20) {
        // The lowest set bit has the highest priority: an isr of 14h loses bit 2 and becomes 10h.
        // With nothing in service the EOI changes nothing.
        const int top = lowest_bit(p.s.isr);
        if (top >= 0) p.s.isr = static_cast<std::uint8_t>(p.s.isr & ~(1 << top));
    } else if (kind == 0x60) {
        p.s.isr = static_cast<std::uint8_t>(p.s.isr & ~(1 << (value & 7)));
    }
}

void chip_mask_write(Pic& p, std::uint8_t value) {
    // Initialisation words arrive on the mask port too; counting them off keeps a vector base from
    // being loaded as the mask.
    if (p.init_words > 0) {
        --p.init_words;
        return;
    }
    p.s.imr = value;
    pic_model::note_requests();
}

}  // namespace

PicState pic_state(int chip) {
    return chips[chip & 1].s;
}
void pic_set_mask(int chip, std::uint8_t imr) {
    chips[chip & 1].s.imr = imr;
    pic_model::note_requests();
}

int pic_pending_irq() {
    pic_model::note_requests();
    if (!pic_any_request()) return -1;
    const int slave = chip_candidate(chips[1], 0);
    const auto cascade = static_cast<std::uint8_t>(slave >= 0 ? 1 << kCascade : 0);
    const int master = chip_candidate(chips[0], cascade);
    if (master < 0) return -1;
    if (master == kCascade && slave >= 0) return 8 + slave;
    if (master == kCascade) return -1;  // nothing on the slave line
    // Taken above everything in service on its chip.
    assert(lowest_bit(chips[0].s.isr) < 0 || lowest_bit(chips[0].s.isr) > master);
    return master;
}

// The CPU takes only a request that waits, never one already in service
// (its in-service bit blocks it until the handler's EOI), and a slave IRQ
// only through the master's cascade input, itself not in service.
std::uint8_t pic_acknowledge(int irq) {
    assert(irq >= 0 && irq <= 15);
    Pic& p = chips[irq >> 3];
    const auto bit = static_cast<std::uint8_t>(1 << (irq & 7));
    assert((p.s.irr & bit) != 0);
    assert((p.s.isr & bit) == 0);
    assert(irq < 8 || (chips[0].s.isr & (1 << kCascade)) == 0);
    p.s.irr = static_cast<std::uint8_t>(p.s.irr & ~bit);
    p.s.isr = static_cast<std::uint8_t>(p.s.isr | bit);
    pic_model::note_requests();
    if (irq >= 8) {
        chips[0].s.isr = static_cast<std::uint8_t>(chips[0].s.isr | (1 << kCascade));
        return static_cast<std::uint8_t>(0x70 + (irq - 8));
    }
    return static_cast<std::uint8_t>(0x08 + irq);
}

std::uint8_t pic_port_in(std::uint16_t address) {
    Pic& p = chips[(address & 0x80) ? 1 : 0];
    if (address & 1) return p.s.imr;
    return p.read_isr ? p.s.isr : p.s.irr;
}

void pic_port_out(std::uint16_t address, std::uint8_t value) {
    Pic& p = chips[(address & 0x80) ? 1 : 0];
    if (address & 1)
        chip_mask_write(p, value);
    else
        chip_command(p, value);
}

void pic_reset() {
    // This also forgets the line levels, so a device still holding its line high latches a new
    // request when it next sets it.
    for (Pic& p : chips) p = Pic{};
    pic_model::note_requests();
}
