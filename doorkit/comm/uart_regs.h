#pragma once
// What the UART driver and its interrupt handler both use: register offsets,
// the bits they set, register access at a port's base, and the ring step.

#include <cassert>
#include <cstdint>

#include "doorkit/comm/uart_port.h"
#include "pc/port_io.h"

namespace uart_regs {

// Register offsets from a port's base address.
inline constexpr std::uint16_t RBR = 0, THR = 0, DLL = 0, IER = 1, DLM = 1, IIR = 2, LCR = 3,
                               MCR = 4, LSR = 5, MSR = 6;

inline constexpr std::uint16_t kMasterCommand = 0x20, kMasterMask = 0x21;
inline constexpr std::uint16_t kSlaveCommand = 0xA0, kSlaveMask = 0xA1;
inline constexpr std::uint8_t kEndOfInterrupt = 0x20;

inline constexpr std::uint8_t kIerTxEmpty = 0x02;

[[gnu::always_inline]] inline std::uint8_t reg_in(const UartPort& p, std::uint16_t offset) {
    return port_in_reg(p.base, offset);
}

[[gnu::always_inline]] inline void reg_out(const UartPort& p, std::uint16_t offset,
                                           std::uint8_t value) {
    port_out_reg(p.base, offset, value);
}

// The slot after i; an index left over from a larger buffer wraps to 0.
inline std::uint16_t next_slot(std::uint16_t i, std::uint16_t size) {
    return static_cast<std::uint16_t>(i + 1 >= size ? 0 : i + 1);
}

// The rings' invariant, after every change of an index or a flag: the
// indices inside the buffers, and equal indices exactly when the ring is
// empty or full (never both).
inline void assert_ring(std::uint16_t in, std::uint16_t out, std::uint16_t size, bool empty,
                        bool full) {
    assert(!(empty && full));
    assert(size == 0 || (in < size && out < size));
    assert((in == out) == (empty || full));
    (void)in, (void)out, (void)size, (void)empty, (void)full;
}

inline void assert_rings(const UartPort& p) {
    assert(p.rx_buffer.size() == p.rx_size || !p.is_open);
    assert(p.tx_buffer.size() == p.tx_size || !p.is_open);
    assert_ring(p.rx_in, p.rx_out, p.rx_size, p.flags & RX_EMPTY, p.flags & RX_FULL);
    assert_ring(p.tx_in, p.tx_out, p.tx_size, p.flags & TX_EMPTY, p.flags & TX_FULL);
    (void)p;
}

}  // namespace uart_regs
