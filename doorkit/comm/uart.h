#pragma once
// The kit's own interrupt-driven driver for 8250/16450/16550 serial ports:
// it programs the UART and the two 8259 interrupt controllers directly,
// installs its own handler and keeps a receive and a transmit ring buffer
// per port.

#include <array>
#include <cstdint>

#include "doorkit/comm/uart_port.h"
#include "pc/port_io.h"

extern std::uint8_t uart_saved_ier;
extern bool uart_on_slave;
extern bool uart_slave_hooked;
// The vector each IRQ held before the handler took it (nullptr: none recorded).
extern std::array<InterruptHandler, 16> uart_saved_vectors;

// Installed on the IRQ vector of an open port; never called directly.
void uart_interrupt_handler();

bool uart_open(std::uint8_t port, std::uint16_t rx_size, std::uint16_t tx_size);
void uart_set_line(std::uint8_t port, std::int32_t speed, std::uint8_t data_bits, char parity,
                   std::uint8_t stop_bits);
void uart_close(std::uint8_t port);
void uart_close_all();
// MSR's CTS and DCD and LSR's THR empty: inline, as every byte sent asks
// them (MSR at base + 6, LSR at base + 5).
inline bool uart_cts_low(std::uint8_t port) {
    return port >= 1 && port <= kUartPorts && (port_in_reg(uart_ports[port].base, 6) & 0x10) == 0;
}
inline bool uart_thr_busy(std::uint8_t port) {
    return port >= 1 && port <= kUartPorts && (port_in_reg(uart_ports[port].base, 5) & 0x20) == 0;
}
inline bool uart_carrier(std::uint8_t port) {
    return port >= 1 && port <= kUartPorts && (port_in_reg(uart_ports[port].base, 6) & 0x80) != 0;
}
std::uint8_t uart_read_char(std::uint8_t port);
void uart_write_char_wait(std::uint8_t port, std::uint8_t byte);
void uart_drain(std::uint8_t port);

// The receive ring buffer of the port holds at least one byte.
bool uart_rx_ready(std::uint8_t port);

// The divisor latch value for a speed, and the line control byte.
std::uint16_t uart_divisor(std::int32_t speed);
std::uint8_t uart_line_control(std::uint8_t data_bits, char parity, std::uint8_t stop_bits);

// Back to the state at program start (every port closed, tables zero);
// tests start each case from here.
void uart_reset();
