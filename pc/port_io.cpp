// The port-I/O bus, the interrupt vector table and the interrupt flag.

#include "pc/port_io.h"

#include <array>

#include "lines/line.h"
#include "lines/line_hangup_wait.h"
#include "lines/line_registry.h"
#include "pc/pic8259.h"
#include "pc/uart16550.h"

namespace {

// Rounds of delivery in one go; anything still pending waits for the next
// sti, port access or idle call, so a device that never calms cannot hang us.
constexpr int kMaxDeliveries = 64;

std::array<InterruptHandler, 256> default_vectors() {
    std::array<InterruptHandler, 256> v{};
    for (std::size_t i = 0; i < 8; ++i) {
        v[0x08 + i] = bios_default_irq_handler;
        v[0x70 + i] = bios_default_irq_handler;
    }
    return v;
}

std::array<InterruptHandler, 256> vectors = default_vectors();
bool delivering = false;

}  // namespace

port_bus::Bus port_bus::the_bus;

// Takes every pending IRQ the controllers let through, calling its handler
// with interrupts disabled as the CPU does, and returning as an iret would.
void port_bus::deliver() {
    Bus& b = bus();
    if (!b.interrupt_flag || delivering) return;
    delivering = true;
    for (int round = 0; round < kMaxDeliveries; ++round) {
        const int irq = pic_pending_irq();  // the UARTs keep their IRQ lines current
        if (irq < 0) break;
        const std::uint8_t vector = pic_acknowledge(irq);
        b.interrupt_flag = false;
        const InterruptHandler handler = vectors[vector];
        if (handler)
            handler();
        else
            bios_default_irq_handler();
        b.interrupt_flag = true;
    }
    delivering = false;
}

InterruptHandler get_int_vector(std::uint8_t vector) {
    return vectors[vector];
}
void set_int_vector(std::uint8_t vector, InterruptHandler handler) {
    vectors[vector] = handler;
}

// Non-specific EOI to the slave when it has something in service, and to
// the master, as the BIOS's catch-all handlers do.
void bios_default_irq_handler() {
    if (pic_state(1).isr) pic_port_out(0xA0, 0x20);
    pic_port_out(0x20, 0x20);
}

bool hw_idle() {
    const unsigned long long before = uart_model_received();
    lines_flush_all();
    lines_wait_output(1);
    uart_model_step(true);
    port_bus::deliver_if_pending();
    return uart_model_received() != before;
}

namespace {

// A prompt's wait for a hang-up steps the model before and after, as at a
// time-slice release, so that a hang-up seen on a line reaches the UART's
// DCD and the driver.
const bool hang_up_wait_step_installed = [] {
    lines_set_hang_up_wait_step([] { hw_idle(); });
    return true;
}();

}  // namespace

void hw_service() {
    uart_model_step(false);
    port_bus::deliver_if_pending();
}

void hw_reset() {
    uart_model_reset();
    pic_reset();
    vectors = default_vectors();
    port_bus::bus().interrupt_flag = true;
    delivering = false;
}
