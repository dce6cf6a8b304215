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

#include <cstdint>

struct PicState {
    std::uint8_t imr = 0xFF;  // mask: a set bit blocks the IRQ
    std::uint8_t irr = 0;     // requests waiting
    std::uint8_t isr = 0;     // in service
};

// Both controllers' state, for tests (0 master, 1 slave).
PicState pic_state(int chip);
void pic_set_mask(int chip, std::uint8_t imr);

// Sets the level of IRQ line 0-15 (the devices call this).
void pic_set_irq_line(int irq, bool high);

// Some unmasked request waits on either controller (a cheap first test).
bool pic_any_request();
// The IRQ (0-15) the CPU would take now, or -1: the highest-priority
// unmasked request above everything in service.
int pic_pending_irq();
// The CPU takes irq: its request becomes in service (with the cascade
// line on the master for a slave IRQ); gives its vector.
std::uint8_t pic_acknowledge(int irq);

std::uint8_t pic_port_in(std::uint16_t address);
void pic_port_out(std::uint16_t address, std::uint8_t value);

// Masked, nothing requested or in service, lines low.
void pic_reset();
