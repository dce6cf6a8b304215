#pragma once
// The kit's own interrupt-driven driver for 8250/16450/16550 serial ports:
// it programs the UART and the two 8259 interrupt controllers directly,
// installs its own handler and keeps a receive and a transmit ring buffer
// per port.

#include <array>
#include <cstdint>
#include <vector>

#include "pc/port_io.h"

inline constexpr int kUartPorts = 4;

// Status flags of a port's two ring buffers.
inline constexpr std::uint8_t RX_EMPTY = 0x01;
inline constexpr std::uint8_t RX_FULL = 0x02;
inline constexpr std::uint8_t TX_EMPTY = 0x04;
inline constexpr std::uint8_t TX_FULL = 0x08;

struct UartPortEntry {
    std::uint16_t base;
    std::uint8_t irq;
};

// The table com_get_port_table gives, COM1 first.
inline constexpr std::array<UartPortEntry, kUartPorts> uart_default_ports{
    {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}}};

struct UartPort {
    std::uint16_t base = 0;
    std::uint8_t irq = 0;
    bool is_open = false;
    std::vector<std::uint8_t> rx_buffer;
    std::vector<std::uint8_t> tx_buffer;
    std::uint16_t rx_size = 0;
    std::uint16_t tx_size = 0;
    // rx_in and tx_in name the slot last written, rx_out and tx_out the slot
    // last taken; equal indices mean empty or full as the flags say.
    std::uint16_t rx_in = 0;
    std::uint16_t rx_out = 0;
    std::uint16_t tx_in = 0;
    std::uint16_t tx_out = 0;
    std::uint8_t flags = RX_EMPTY | TX_EMPTY;
};

// Ports 1 to 4 at index 1 to 4 (index 0 unused), shared with the handler.
extern std::array<UartPort, kUartPorts + 1> uart_ports;
// Bit n set while port n is open: the ports the handler scans, lowest first.
extern unsigned uart_open_ports;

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
