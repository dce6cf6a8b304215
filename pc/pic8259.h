#pragma once
// The master and slave 8259 interrupt controllers of the PC/AT: master at
// 20h/21h serving IRQ 0-7 on vectors 08h-0Fh, slave at A0h/A1h serving
// IRQ 8-15 on vectors 70h-77h, cascaded on the master's IRQ 2.
//
// Port 20h/A0h: write 20h is a non-specific EOI (clears the highest-priority
// in-service bit), 60h+n a specific EOI, 0Ah/0Bh selects reading IRR/ISR;
// a write with bit 4 set starts the initialisation words (accepted, the
// vector bases stay at 08h and 70h). Port 21h/A1h: the mask register.
// Requests latch on the rising edge of an IRQ line and vanish if the line
// drops before the CPU takes them, as on the real part.
//
// The UARTs drive their IRQ lines and the bus asks for a request on every
// port access, so those two calls are inline over the controllers' state:
// one object (PicModel) owned by pic8259.cpp.

#include <bit>
#include <cassert>
#include <cstdint>

struct PicState {
    std::uint8_t imr = 0xFF;  // mask: a set bit blocks the IRQ
    std::uint8_t irr = 0;     // requests waiting
    std::uint8_t isr = 0;     // in service
};

namespace pic_model {
struct Chip {
    PicState s;
    std::uint8_t lines = 0;  // current level of the eight IRQ inputs
    bool read_isr = false;   // OCW3 chose the in-service register
    int init_words = 0;      // initialisation words still expected on the mask port
};
struct PicModel {
    Chip chips[2];
    // Some unmasked request may wait: set by every new request, made exact
    // by every change of an IMR and every look for the IRQ to take, so that
    // the bus's test on each access is one load. An acknowledge leaves it as
    // it was: the bus looks again once the handler returns.
    bool requesting = false;
};
extern PicModel the_pics;
inline PicModel& pics() {
    return the_pics;
}
inline void note_requests() {
    const Chip* c = pics().chips;
    pics().requesting = ((c[0].s.irr & ~c[0].s.imr) | (c[1].s.irr & ~c[1].s.imr)) != 0;
}
}  // namespace pic_model

// Both controllers' state, for tests (0 master, 1 slave).
PicState pic_state(int chip);
void pic_set_mask(int chip, std::uint8_t imr);

// Sets the level of IRQ line 0-15 (the devices call this).
inline void pic_set_irq_line(int irq, bool high) {
    if (irq < 0 || irq > 15) return;
    pic_model::Chip& p = pic_model::pics().chips[irq >> 3];
    const auto bit = static_cast<std::uint8_t>(1 << (irq & 7));
    if (high) {
        if ((p.lines & bit) == 0) {
            p.s.irr = static_cast<std::uint8_t>(p.s.irr | bit);
            pic_model::pics().requesting = true;
        }
        p.lines = static_cast<std::uint8_t>(p.lines | bit);
    } else {
        p.lines = static_cast<std::uint8_t>(p.lines & ~bit);
        p.s.irr = static_cast<std::uint8_t>(p.s.irr & ~bit);
    }
}

// Some unmasked request may wait on either controller (a cheap first test:
// pic_pending_irq gives the answer).
inline bool pic_any_request() {
    return pic_model::pics().requesting;
}

// The IRQ (0-15) the CPU would take now, or -1: the highest-priority
// unmasked request above everything in service. Inline with the acknowledge,
// as the bus asks for both with every interrupt it delivers.
namespace pic_model {
inline constexpr int kCascade = 2;

inline int lowest_bit(std::uint8_t v) {
    return v == 0 ? -1 : std::countr_zero(v);
}

// The highest-priority input (lowest number) of one chip that the CPU would
// take: unmasked, requested and above every bit in service.
inline int chip_candidate(const Chip& p, std::uint8_t extra_requests) {
    const auto req = static_cast<std::uint8_t>((p.s.irr | extra_requests) & ~p.s.imr);
    const int top = lowest_bit(req);
    if (top < 0) return -1;
    const int serving = lowest_bit(p.s.isr);
    if (serving >= 0 && serving <= top) return -1;
    return top;
}
}  // namespace pic_model

inline int pic_pending_irq() {
    pic_model::note_requests();
    if (!pic_any_request()) return -1;
    const int slave = pic_model::chip_candidate(pic_model::pics().chips[1], 0);
    const auto cascade = static_cast<std::uint8_t>(slave >= 0 ? 1 << pic_model::kCascade : 0);
    const int master = pic_model::chip_candidate(pic_model::pics().chips[0], cascade);
    if (master < 0) return -1;
    if (master == pic_model::kCascade && slave >= 0) return 8 + slave;
    if (master == pic_model::kCascade) return -1;  // nothing on the slave line
    // Taken above everything in service on its chip.
    assert(pic_model::lowest_bit(pic_model::pics().chips[0].s.isr) < 0 ||
           pic_model::lowest_bit(pic_model::pics().chips[0].s.isr) > master);
    return master;
}

// The CPU takes only a request that waits, never one already in service
// (its in-service bit blocks it until the handler's EOI), and a slave IRQ
// only through the master's cascade input, itself not in service.
inline std::uint8_t pic_acknowledge(int irq) {
    assert(irq >= 0 && irq <= 15);
    pic_model::Chip& p = pic_model::pics().chips[irq >> 3];
    const auto bit = static_cast<std::uint8_t>(1 << (irq & 7));
    assert((p.s.irr & bit) != 0);
    assert((p.s.isr & bit) == 0);
    assert(irq < 8 || (pic_model::pics().chips[0].s.isr & (1 << pic_model::kCascade)) == 0);
    p.s.irr = static_cast<std::uint8_t>(p.s.irr & ~bit);
    p.s.isr = static_cast<std::uint8_t>(p.s.isr | bit);
    if (irq >= 8) {
        PicState& master = pic_model::pics().chips[0].s;
        master.isr = static_cast<std::uint8_t>(master.isr | (1 << pic_model::kCascade));
        return static_cast<std::uint8_t>(0x70 + (irq - 8));
    }
    return static_cast<std::uint8_t>(0x08 + irq);
}

std::uint8_t pic_port_in(std::uint16_t address);
void pic_port_out_general(std::uint16_t address, std::uint8_t value);
// A non-specific EOI (20h to 20h or A0h), which every interrupt handler
// sends, clears the highest-priority in-service bit here; the rest is
// pic_port_out_general.
inline void pic_port_out(std::uint16_t address, std::uint8_t value) {
    if ((address & 1) == 0 && value == 0x20) {
        PicState& s = pic_model::pics().chips[(address & 0x80) ? 1 : 0].s;
        s.isr = static_cast<std::uint8_t>(s.isr & (s.isr - 1));  // the lowest bit set
        return;
    }
    pic_port_out_general(address, value);
}

// Masked, nothing requested or in service, lines low.
void pic_reset();
