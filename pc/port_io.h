#pragma once
// The PC's port-I/O bus, interrupt vector table and interrupt flag, as the
// kit's own UART driver reaches them. Devices (the UARTs, the two 8259s) sit
// on the bus; an address with no device reads FFh.
//
// Interrupts are delivered single-threaded and never re-entrantly: whenever
// the interrupt flag is set, at sti, after a port access (one that raised an
// IRQ line, or reached the controllers or no device) and at hw_idle, the
// model moves bytes between lines and UARTs and calls the handler of each
// pending, unmasked IRQ with the flag clear, restoring it afterwards. Every
// port access is a step of the UART model (uart_model::step(), beside the
// register code in pc/uart16550.h).

#include <cstdint>

#include "pc/pic8259.h"
#include "pc/uart16550.h"

using InterruptHandler = void (*)();

namespace port_bus {
// The CPU side of the bus, in one object owned by port_io.cpp.
struct Bus {
    bool interrupt_flag = true;
};
extern Bus the_bus;
inline Bus& bus() {
    return the_bus;
}
// Calls the handlers of the pending IRQs (the flag is set and some
// unmasked request waits).
void deliver();
// The two controllers answer at 20h/21h and A0h/A1h.
inline bool is_pic(std::uint16_t address) {
    return (address & 0xFF7E) == 0x20;
}
inline void deliver_if_pending() {
    if (bus().interrupt_flag && pic_any_request()) deliver();
}
// After a UART register access: only a raised IRQ line can have made an
// interrupt deliverable (lines that drop never do, and the controllers'
// own changes come through their ports).
inline void deliver_if_raised() {
    if (uart_model_take_irq_raised()) [[unlikely]]
        deliver_if_pending();
}
}  // namespace port_bus

// A driver makes a dozen of these per byte it sends: inline, so that an
// access costs one call into the device it reaches. Every access is a step
// of the UART model: the UARTs' own accessors take it, and the controllers'
// ports take it here (a driver polling IRR sees a request come).
inline std::uint8_t port_in(std::uint16_t address) {
    if (port_bus::is_pic(address)) {
        uart_model::step();
        const std::uint8_t value = pic_port_in(address);
        port_bus::deliver_if_pending();
        return value;
    }
    const std::uint8_t value = uart_model_in(address);
    port_bus::deliver_if_pending();
    return value;
}

inline void port_out(std::uint16_t address, std::uint8_t value) {
    if (port_bus::is_pic(address)) {
        uart_model::step();
        pic_port_out(address, value);
    } else
        uart_model_out(address, value);
    port_bus::deliver_if_pending();
}

// The same as port_in(base + offset) and port_out(base + offset, value),
// for a driver that names a port's base and a register: at the base of an
// attached UART the register is known where the call is made, and the bus
// looks for an interrupt only when the access raised an IRQ line.
[[gnu::always_inline]] inline std::uint8_t port_in_reg(std::uint16_t base, unsigned offset) {
    if (!uart_model_block_at(base, offset)) [[unlikely]]
        return port_in(static_cast<std::uint16_t>(base + offset));
    const std::uint8_t value = uart_model_in_at(base, offset);
    port_bus::deliver_if_raised();
    return value;
}

[[gnu::always_inline]] inline void port_out_reg(std::uint16_t base, unsigned offset,
                                                std::uint8_t value) {
    if (!uart_model_block_at(base, offset)) [[unlikely]]
        return port_out(static_cast<std::uint16_t>(base + offset), value);
    uart_model_out_at(base, offset, value);
    port_bus::deliver_if_raised();
}

// The CPU's interrupt flag.
inline void cpu_cli() {
    port_bus::bus().interrupt_flag = false;
}
inline void cpu_sti() {
    port_bus::bus().interrupt_flag = true;
    uart_model::step();
    port_bus::deliver_if_pending();
}
inline bool cpu_interrupts_enabled() {
    return port_bus::bus().interrupt_flag;
}

// The 256 interrupt vectors. At start the hardware IRQ vectors (08h-0Fh,
// 70h-77h) hold bios_default_irq_handler and the rest are empty (nullptr).
InterruptHandler get_int_vector(std::uint8_t vector);
void set_int_vector(std::uint8_t vector, InterruptHandler handler);
// What the BIOS leaves on an unused IRQ: acknowledges the controllers.
void bios_default_irq_handler();

// The body of a spin-wait that waits for an interrupt handler: flushes the
// lines, moves bytes and delivers pending interrupts (if the flag is set).
// True when it moved a received byte into a UART, so that a wait after it
// must not sleep: the byte is the program's to take now.
bool hw_idle();

// Moves bytes and delivers pending interrupts now if the flag is set
// (what sti, port accesses and hw_idle do).
void hw_service();

// Back to the machine at power-on: every UART closed and detached from its
// line (lines stay as line_set_for_port left them), controllers masked
// (FFh) with nothing in service, default vectors, interrupts enabled.
void hw_reset();
