#pragma once
// Between the two halves of the UART model: what the registers ask of the
// line side (uart16550_line.cpp: pacing, delivery, carrier, transmit) and
// what the line side asks of the registers (uart16550.cpp).

#include <cstdint>

#include "platform/uart16550.h"

namespace uart_model {

// Line side. Moves the line's next byte into a free RBR once it is due.
void receive(Uart& u);
// The modem lines as the line has them now, into MSR.
void update_msr(Uart& u);
// The same, without deltas: the state since power-on or an attach.
void settle_msr(Uart& u);

// Register side. The modem inputs (from the line as last looked at, or in
// loopback from MCR) into MSR, with their delta bits.
void apply_inputs(Uart& u);
// Publishes or withdraws u in the table every access looks up.
void mark_attached(Uart& u, bool on);
int index_of(const Uart& u);

}  // namespace uart_model
