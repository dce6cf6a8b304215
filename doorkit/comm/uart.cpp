// The kit's own UART driver: port set-up, the interrupt handler and the two
// ring buffers.

#include "doorkit/comm/uart.h"

#include <cmath>

#include "doorkit/comm/uart_regs.h"
#include "doorkit/comm/uart_stall.h"

std::array<UartPort, kUartPorts + 1> uart_ports;
unsigned uart_open_ports = 0;
std::uint8_t uart_saved_ier = 0;
std::array<InterruptHandler, 16> uart_saved_vectors{};
bool uart_on_slave = false;
bool uart_slave_hooked = false;

namespace {

using namespace uart_regs;

constexpr std::uint8_t kCascadeBit = 0x04;

// Received data, line status and modem status; transmit only when needed.
constexpr std::uint8_t kIerOpen = 0x0D;
// DTR, RTS and OUT2 (which gates the UART's IRQ line).
constexpr std::uint8_t kMcrOn = 0x0B;
constexpr std::uint8_t kLcrDlab = 0x80;

bool valid(std::uint8_t port) {
    return port >= 1 && port <= kUartPorts;
}

// Reading MSR, LSR, RBR and IIR clears whatever condition the UART holds.
void clear_conditions(const UartPort& p) {
    reg_in(p, MSR);
    reg_in(p, LSR);
    reg_in(p, RBR);
    reg_in(p, IIR);
}

std::uint8_t irq_vector(std::uint8_t irq) {
    return static_cast<std::uint8_t>(irq >= 8 ? 0x70 + (irq - 8) : 0x08 + irq);
}

bool irq_shared(std::uint8_t irq, std::uint8_t except) {
    for (std::uint8_t n = 1; n <= kUartPorts; ++n) {
        if (n != except && uart_ports[n].is_open && uart_ports[n].irq == irq) return true;
    }
    return false;
}

void unmask_irq(std::uint8_t irq) {
    if (irq >= 8) {
        port_out(kMasterMask, static_cast<std::uint8_t>(port_in(kMasterMask) & ~kCascadeBit));
        port_out(kSlaveMask, static_cast<std::uint8_t>(port_in(kSlaveMask) & ~(1u << (irq - 8))));
    } else {
        port_out(kMasterMask, static_cast<std::uint8_t>(port_in(kMasterMask) & ~(1u << irq)));
    }
}

void mask_irq(std::uint8_t irq) {
    if (irq >= 8) {
        port_out(kSlaveMask, static_cast<std::uint8_t>(port_in(kSlaveMask) | (1u << (irq - 8))));
    } else {
        port_out(kMasterMask, static_cast<std::uint8_t>(port_in(kMasterMask) | (1u << irq)));
    }
}

// There are IRQs 0 to 15 only; a port table naming another (the control
// file can) leaves the vectors and controllers alone.
constexpr std::uint8_t kLastIrq = 15;

// Takes the port's IRQ vector, keeping the one found there for the close.
// A vector that already holds the handler (a second port on the same IRQ)
// keeps the first recorded one, so the close gives back the original.
void hook_irq(std::uint8_t irq) {
    if (irq > kLastIrq) return;
    const std::uint8_t vector = irq_vector(irq);
    const InterruptHandler found = get_int_vector(vector);
    if (found != uart_interrupt_handler) uart_saved_vectors[irq] = found;
    set_int_vector(vector, uart_interrupt_handler);
    if (irq >= 8) uart_slave_hooked = true;
    unmask_irq(irq);
}

// Empties both ring buffers and clears what the UART holds.
void empty_buffers(UartPort& p) {
    cpu_cli();
    p.rx_in = p.rx_out = p.tx_in = p.tx_out = 0;
    p.flags = RX_EMPTY | TX_EMPTY;
    assert_rings(p);
    clear_conditions(p);
    cpu_sti();
}

}  // namespace

bool uart_open(std::uint8_t port, std::uint16_t rx_size, std::uint16_t tx_size) {
    uart_on_slave = false;
    uart_slave_hooked = false;
    if (!valid(port) || uart_ports[port].is_open) return false;
    UartPort& p = uart_ports[port];
    uart_stall_forget(port);
    cpu_cli();
    uart_saved_ier = reg_in(p, IER);
    reg_out(p, IER, kIerOpen);
    clear_conditions(p);
    if (p.irq >= 8 && p.irq <= kLastIrq) uart_on_slave = true;
    hook_irq(p.irq);
    reg_out(p, MCR, kMcrOn);
    p.rx_size = rx_size;
    p.tx_size = tx_size;
    p.rx_buffer.assign(rx_size, 0);
    p.tx_buffer.assign(tx_size, 0);
    p.is_open = true;
    uart_open_ports |= 1u << port;
    assert_rings(p);  // a close leaves the indices at 0 and the rings empty
    cpu_sti();
    return true;
}

// 115200 / speed, the speed held to 300 to 115200, halves rounded up.
std::uint16_t uart_divisor(std::int32_t speed) {
    double bps = static_cast<double>(speed);
    if (bps < 300.0) bps = 300.0;
    if (bps > 115200.0) bps = 115200.0;
    return static_cast<std::uint16_t>(std::floor(2304.0 / (bps / 50.0) + 0.5));
}

std::uint8_t uart_line_control(std::uint8_t data_bits, char parity, std::uint8_t stop_bits) {
    std::uint8_t value = 0;
    switch (parity) {
        case 'E':
        case 'e':
            value = 0x18;
            break;
        case 'O':
        case 'o':
            value = 0x08;
            break;
        case 'M':
        case 'm':
            value = 0x28;
            break;
        case 'S':
        case 's':
            value = 0x38;
            break;
        default:
            break;
    }
    if (stop_bits == 2) value |= 0x04;
    value |= data_bits >= 5 && data_bits <= 8 ? static_cast<std::uint8_t>(data_bits - 5) : 0x03;
    return value;
}

void uart_set_line(std::uint8_t port, std::int32_t speed, std::uint8_t data_bits, char parity,
                   std::uint8_t stop_bits) {
    if (!valid(port) || !uart_ports[port].is_open) return;
    UartPort& p = uart_ports[port];
    cpu_cli();
    const std::uint16_t divisor = uart_divisor(speed);
    const std::uint8_t line = uart_line_control(data_bits, parity, stop_bits);
    reg_in(p, LSR);
    reg_in(p, RBR);
    reg_out(p, LCR, line);
    reg_out(p, LCR, static_cast<std::uint8_t>(line | kLcrDlab));
    reg_out(p, DLL, static_cast<std::uint8_t>(divisor & 0xFF));
    reg_out(p, DLM, static_cast<std::uint8_t>(divisor >> 8));
    reg_out(p, LCR, line);
    clear_conditions(p);
    reg_out(p, MCR, kMcrOn);
    empty_buffers(p);
    port_out(kMasterCommand, kEndOfInterrupt);
    if (uart_on_slave) port_out(kSlaveCommand, kEndOfInterrupt);
    cpu_sti();
}

// The IRQ's mask bit and vector go back only when no other open port uses
// it. Which controller to mask follows the port's own IRQ.
void uart_close(std::uint8_t port) {
    if (!valid(port) || !uart_ports[port].is_open) return;
    UartPort& p = uart_ports[port];
    cpu_cli();
    reg_out(p, IER, uart_saved_ier);
    p.is_open = false;
    uart_open_ports &= ~(1u << port);
    if (p.irq <= kLastIrq && !irq_shared(p.irq, port)) {
        mask_irq(p.irq);
        const InterruptHandler saved = uart_saved_vectors[p.irq];
        if (saved != nullptr) set_int_vector(irq_vector(p.irq), saved);
    }
    clear_conditions(p);
    std::vector<std::uint8_t>().swap(p.rx_buffer);
    std::vector<std::uint8_t>().swap(p.tx_buffer);
    // The open leaves indices and flags alone until the line is set; a port
    // closed with bytes unsent and reopened with smaller rings would
    // otherwise have the handler chase indices past the new buffers' ends.
    p.rx_in = p.rx_out = p.tx_in = p.tx_out = 0;
    p.flags = RX_EMPTY | TX_EMPTY;
    assert_rings(p);
    cpu_sti();
}

void uart_close_all() {
    for (std::uint8_t n = 1; n <= kUartPorts; ++n) uart_close(n);
}

bool uart_rx_ready(std::uint8_t port) {
    return valid(port) && uart_ports[port].is_open && (uart_ports[port].flags & RX_EMPTY) == 0;
}

std::uint8_t uart_read_char(std::uint8_t port) {
    if (!valid(port) || !uart_ports[port].is_open) return 0;
    UartPort& p = uart_ports[port];
    cpu_cli();
    std::uint8_t byte = 0;
    if ((p.flags & RX_EMPTY) == 0) {
        p.rx_out = next_slot(p.rx_out, p.rx_size);
        byte = p.rx_buffer[p.rx_out];
        p.flags &= static_cast<std::uint8_t>(~RX_FULL);
        if (p.rx_out == p.rx_in) p.flags |= RX_EMPTY;
    }
    assert_rings(p);
    cpu_sti();
    return byte;
}

// Waits for room while the caller is there; a carrier lost, or a handler
// that never runs, while the buffer is full drops the byte instead of
// hanging the door.
void uart_write_char_wait(std::uint8_t port, std::uint8_t byte) {
    if (!valid(port) || !uart_ports[port].is_open) return;
    UartPort& p = uart_ports[port];
    UartTxWatch watch(port, p.tx_out);
    while ((p.flags & TX_FULL) != 0) {
        if (!uart_carrier(port) || watch.stalled()) return;
        hw_idle();
    }
    cpu_cli();
    p.tx_in = next_slot(p.tx_in, p.tx_size);
    p.tx_buffer[p.tx_in] = byte;
    if (p.tx_in == p.tx_out) p.flags |= TX_FULL;
    p.flags &= static_cast<std::uint8_t>(~TX_EMPTY);
    assert_rings(p);
    reg_out(p, IER, static_cast<std::uint8_t>(reg_in(p, IER) | kIerTxEmpty));
    cpu_sti();
}

// Ends when the handler has sent the last byte and switched the transmit
// interrupt off, when the caller has gone, or when the handler never runs.
void uart_drain(std::uint8_t port) {
    if (!valid(port) || !uart_ports[port].is_open) return;
    const UartPort& p = uart_ports[port];
    UartTxWatch watch(port, p.tx_out);
    while ((p.flags & TX_EMPTY) == 0 || (reg_in(p, IER) & kIerTxEmpty) != 0) {
        if (!uart_carrier(port) || watch.stalled()) return;
        hw_idle();
    }
}

void uart_reset() {
    for (auto& p : uart_ports) p = UartPort{};
    uart_open_ports = 0;
    for (std::uint8_t n = 1; n <= kUartPorts; ++n) uart_stall_forget(n);
    uart_saved_vectors.fill(nullptr);
    uart_saved_ier = 0;
    uart_on_slave = false;
    uart_slave_hooked = false;
}
