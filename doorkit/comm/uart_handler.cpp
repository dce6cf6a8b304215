// The interrupt handler of the kit's own UART driver: the only asynchronous
// code of the program. It runs with interrupts disabled, allocates nothing
// and shares each port's ring buffers, indices and flags with uart.cpp.

#include <bit>

#include "doorkit/comm/uart.h"
#include "doorkit/comm/uart_regs.h"

namespace {

using namespace uart_regs;

// Writing IER without and then with the transmit bit re-arms the
// transmitter-empty interrupt when it was on and the transmitter is idle.
void rearm_transmit(const UartPort& p) {
    const std::uint8_t ier = reg_in(p, IER);
    reg_out(p, IER, static_cast<std::uint8_t>(ier & ~kIerTxEmpty));
    reg_out(p, IER, ier);
}

// A byte that finds the buffer full is lost; the buffer keeps what it had.
void serve_received(UartPort& p) {
    const std::uint8_t byte = reg_in(p, RBR);
    p.flags &= static_cast<std::uint8_t>(~RX_EMPTY);
    if ((p.flags & RX_FULL) == 0) {
        p.rx_in = next_slot(p.rx_in, p.rx_size);
        p.rx_buffer[p.rx_in] = byte;
        if (p.rx_in == p.rx_out) p.flags |= RX_FULL;
    }
    assert_rings(p);
    rearm_transmit(p);
}

// The transmit interrupt stays on exactly while bytes wait to be sent.
void serve_modem(UartPort& p) {
    reg_in(p, MSR);
    const std::uint8_t ier = reg_in(p, IER);
    if ((p.flags & TX_EMPTY) == 0) {
        reg_out(p, IER, static_cast<std::uint8_t>(ier | kIerTxEmpty));
    } else {
        reg_out(p, IER, static_cast<std::uint8_t>(ier & ~kIerTxEmpty));
    }
}

void serve_transmit(UartPort& p) {
    if ((p.flags & TX_EMPTY) == 0) {
        p.tx_out = next_slot(p.tx_out, p.tx_size);
        reg_out(p, THR, p.tx_buffer[p.tx_out]);
        if (p.tx_out == p.tx_in) p.flags |= TX_EMPTY;
    }
    p.flags &= static_cast<std::uint8_t>(~TX_FULL);
    assert_rings(p);
    serve_modem(p);
}

// Serves one pending condition; other IIR values (FIFO modes another program
// switched on) count as nothing pending, so the scan never loops on them.
bool serve(UartPort& p, std::uint8_t iir) {
    switch (iir) {
        case 4:
            serve_received(p);
            return true;
        case 2:
            serve_transmit(p);
            return true;
        case 0:
            serve_modem(p);
            return true;
        case 6:
            reg_in(p, LSR);
            rearm_transmit(p);
            return true;
        default:
            return false;
    }
}

UartPort& lowest_open(unsigned ports) {
    return uart_ports[static_cast<std::size_t>(std::countr_zero(ports))];
}

bool any_open_on_slave() {
    for (unsigned left = uart_open_ports; left != 0; left &= left - 1) {
        const UartPort& p = lowest_open(left);
        if (p.irq >= 8 && p.irq <= 15) return true;
    }
    return false;
}

}  // namespace

// Serves the open ports, port 1 first, starting over after each condition,
// until none has anything pending; then acknowledges the controllers.
void uart_interrupt_handler() {
    unsigned left = uart_open_ports;
    while (left != 0) {
        UartPort& p = lowest_open(left);
        const std::uint8_t iir = reg_in(p, IIR);
        if ((iir & 0x01) == 0 && serve(p, iir)) {
            left = uart_open_ports;
            continue;
        }
        left &= left - 1;
    }
    port_out(kMasterCommand, kEndOfInterrupt);
    // A failed later open clears the hook flag; an open port on the slave
    // still needs its acknowledgement or its IRQ never comes again.
    if (uart_slave_hooked || any_open_on_slave()) port_out(kSlaveCommand, kEndOfInterrupt);
}
