// The port-I/O bus, the interrupt vector table and the interrupt flag.

#include "platform/port_io.h"

#include <array>

#include "platform/line.h"
#include "platform/pic8259.h"
#include "platform/uart16550.h"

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
bool interrupt_flag = true;
bool delivering = false;

bool is_pic(std::uint16_t address) {
    return address == 0x20 || address == 0x21 || address == 0xA0 || address == 0xA1;
}

// Takes every pending IRQ the controllers let through, calling its handler
// with interrupts disabled as the CPU does, and returning as an iret would.
void deliver() {
    if (!interrupt_flag || delivering || !pic_any_request()) return;
    delivering = true;
    for (int round = 0; round < kMaxDeliveries; ++round) {
        const int irq = pic_pending_irq();  // the UARTs keep their IRQ lines current
        if (irq < 0) break;
        const std::uint8_t vector = pic_acknowledge(irq);
        interrupt_flag = false;
        const InterruptHandler handler = vectors[vector];
        if (handler)
            handler();
        else
            bios_default_irq_handler();
        interrupt_flag = true;
    }
    delivering = false;
}

}  // namespace

std::uint8_t port_in(std::uint16_t address) {
    uart_model_tick();
    const std::uint8_t value = is_pic(address) ? pic_port_in(address) : uart_model_in(address);
    deliver();
    return value;
}

void port_out(std::uint16_t address, std::uint8_t value) {
    uart_model_tick();
    if (is_pic(address))
        pic_port_out(address, value);
    else
        uart_model_out(address, value);
    deliver();
}

void cpu_cli() {
    interrupt_flag = false;
}

void cpu_sti() {
    interrupt_flag = true;
    uart_model_tick();
    deliver();
}

bool cpu_interrupts_enabled() {
    return interrupt_flag;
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

void hw_idle() {
    lines_flush_all();
    lines_wait_output(1);
    uart_model_step(true);
    deliver();
}

void hw_service() {
    uart_model_step(false);
    deliver();
}

void hw_reset() {
    uart_model_reset();
    pic_reset();
    vectors = default_vectors();
    interrupt_flag = true;
    delivering = false;
}
