// The two cascaded 8259 interrupt controllers.

#include "pc/pic8259.h"

#include <bit>
#include <cassert>

namespace {

using Pic = pic_model::Chip;
using pic_model::lowest_bit;
Pic* const chips = pic_model::the_pics.chips;

void chip_command(Pic& p, std::uint8_t value) {
    if (value & 0x10) {  // ICW1: initialisation; the vector bases stay fixed
        p.s.imr = 0;
        p.s.isr = 0;
        // The line levels are kept, so an input still high must drop and rise again before it
        // requests anew.
        p.s.irr = 0;
        p.read_isr = false;
        // ICW2 always follows, ICW3 unless bit 1 says single, ICW4 if bit 0 asks: 11h gives 1 + 1
        // + 1 = 3.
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
        // The lowest bit has the highest priority: of 14h in service, bit 2 goes and 10h stays;
        // with none in service nothing changes.
        const int top = lowest_bit(p.s.isr);
        if (top >= 0) p.s.isr = static_cast<std::uint8_t>(p.s.isr & ~(1 << top));
    } else if (kind == 0x60) {
        p.s.isr = static_cast<std::uint8_t>(p.s.isr & ~(1 << (value & 7)));
    }
}

void chip_mask_write(Pic& p, std::uint8_t value) {
    if (p.init_words > 0) {
        // Swallowed, so that a vector base or cascade word does not land in the mask.
        --p.init_words;
        return;
    }
    p.s.imr = value;
    // Requests stay latched while masked, so unmasking one has to raise the requesting flag here.
    pic_model::note_requests();
}

}  // namespace

pic_model::PicModel pic_model::the_pics;

PicState pic_state(int chip) {
    return chips[chip & 1].s;
}
void pic_set_mask(int chip, std::uint8_t imr) {
    chips[chip & 1].s.imr = imr;
    pic_model::note_requests();
}

std::uint8_t pic_port_in(std::uint16_t address) {
    // Bit 7 tells A0h/A1h from 20h/21h.
    Pic& p = chips[(address & 0x80) ? 1 : 0];
    if (address & 1) return p.s.imr;
    return p.read_isr ? p.s.isr : p.s.irr;
}

void pic_port_out_general(std::uint16_t address, std::uint8_t value) {
    Pic& p = chips[(address & 0x80) ? 1 : 0];
    if (address & 1)
        chip_mask_write(p, value);
    else
        chip_command(p, value);
}

void pic_reset() {
    for (Pic& p : pic_model::the_pics.chips) p = Pic{};
    pic_model::note_requests();
}
