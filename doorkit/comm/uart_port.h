#pragma once
// The UART driver's ports: their addresses and IRQs and their two ring
// buffers, the state the driver, its interrupt handler and its stall watch
// share (uart.cpp defines it).

#include <array>
#include <cstdint>
#include <vector>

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
