#pragma once
// The PC's port-I/O bus, interrupt vector table and interrupt flag, as the
// kit's own UART driver reaches them. Devices (the UARTs, the two 8259s) sit
// on the bus; an address with no device reads FFh.
//
// Interrupts are delivered single-threaded and never re-entrantly: whenever
// the interrupt flag is set, at sti, after a port access and at hw_idle, the
// model moves bytes between lines and UARTs and calls the handler of each
// pending, unmasked IRQ with the flag clear, restoring it afterwards.

#include <cstdint>

using InterruptHandler = void (*)();

std::uint8_t port_in(std::uint16_t address);
void port_out(std::uint16_t address, std::uint8_t value);

// The CPU's interrupt flag.
void cpu_cli();
void cpu_sti();
bool cpu_interrupts_enabled();

// The 256 interrupt vectors. At start the hardware IRQ vectors (08h-0Fh,
// 70h-77h) hold bios_default_irq_handler and the rest are empty (nullptr).
InterruptHandler get_int_vector(std::uint8_t vector);
void set_int_vector(std::uint8_t vector, InterruptHandler handler);
// What the BIOS leaves on an unused IRQ: acknowledges the controllers.
void bios_default_irq_handler();

// The body of a spin-wait that waits for an interrupt handler: flushes the
// lines, moves bytes and delivers pending interrupts (if the flag is set).
void hw_idle();

// Moves bytes and delivers pending interrupts now if the flag is set
// (what sti, port accesses and hw_idle do).
void hw_service();

// Back to the machine at power-on: every UART closed and detached from its
// line (lines stay as line_set_for_port left them), controllers masked
// (FFh) with nothing in service, default vectors, interrupts enabled.
void hw_reset();
