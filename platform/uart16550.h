#pragma once
// Four 16550-style UARTs: COM1 3F8h IRQ 4, COM2 2F8h IRQ 3, COM3 3E8h IRQ 4,
// COM4 2E8h IRQ 3. UART n is attached to the line of VESTRA_COM<n>, opened
// when the UART is first accessed.
//
// Registers at base + 0..7: RBR/THR (DLL with DLAB), IER (DLM with DLAB),
// IIR/FCR, LCR, MCR, LSR, MSR, SCR. Interrupts: line status (IIR 6) over
// received data (4) over transmitter empty (2) over modem status (0); IIR 1
// when none. The IRQ line is raised only while MCR OUT2 is set. Bytes
// written to THR go straight to the line (THR and the shift register are
// empty again at once): transmit is not paced. Receive is paced as on the
// chip: each byte from the line becomes due one character time (10 bits at
// 115200 / divisor; never slower than 115200 bps on a line that is not a
// serial device) after the previous one was due, or when it arrived if that
// is later. A due byte enters RBR once RBR is free (the UART itself loses
// nothing); at each delivery point every due byte comes, one per RBR read,
// each raising its interrupt; bytes not yet due wait in the line. MSR: DCD
// and DSR from the line's carrier, CTS from its clear_to_send, with the
// delta bits. LCR writes (after the divisor latch) set the line's speed and
// framing.
//
// Cost: a port access normally touches only the registers. Every
// kUartStepsPerLook-th step, and every forced one, reads the clock once and
// looks at the lines (input, carrier, CTS); a byte sent re-reads that line's
// CTS. IRQ lines are driven only when a UART's interrupt state changes.

#include <cstdint>

class Line;

// Steps between two looks at the clock and the lines.
inline constexpr int kUartStepsPerLook = 256;

// The model's clock, in nanoseconds of a monotonic time line.
using UartClock = long long (*)();
// Puts another clock in place of the system's monotonic one (tests);
// nullptr restores it.
void uart_model_set_clock(UartClock clock);

inline constexpr int kUartCount = 4;

// Register offsets and bits the driver and tests name.
inline constexpr std::uint16_t kUartRbr = 0, kUartIer = 1, kUartIir = 2, kUartLcr = 3, kUartMcr = 4,
                               kUartLsr = 5, kUartMsr = 6, kUartScr = 7;
inline constexpr std::uint8_t kLsrDataReady = 0x01, kLsrThrEmpty = 0x20, kLsrTxEmpty = 0x40;
inline constexpr std::uint8_t kMsrDcts = 0x01, kMsrDdsr = 0x02, kMsrDdcd = 0x08, kMsrCts = 0x10,
                              kMsrDsr = 0x20, kMsrDcd = 0x80;
inline constexpr std::uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut2 = 0x08, kMcrLoop = 0x10;

// The registers of UART n (1 to 4) as the chip holds them, for tests.
struct UartRegisters {
    std::uint8_t ier = 0, lcr = 0, mcr = 0, lsr = 0, msr = 0, scr = 0, fcr = 0;
    std::uint16_t divisor = 0;
    bool rbr_full = false;
    std::uint8_t rbr = 0;
    bool thre_pending = false;  // transmitter-empty interrupt waiting
};
UartRegisters uart_model_registers(int n);

std::uint16_t uart_model_base(int n);
int uart_model_irq(int n);
// Rewires UART n to another IRQ line (a card jumpered to IRQ 10, say).
void uart_model_set_irq(int n, int irq);

// Attaches UART n to a line now (tests); nullptr detaches it, and the next
// access attaches it to line_for_port(n) again.
void uart_model_attach(int n, Line* line);

// One model step at a delivery point. A forced step, and every
// kUartStepsPerLook-th, reads the clock, moves a due byte from each attached
// UART's line into a free RBR, updates MSR from the line and sets the IRQ
// lines; force also reads the descriptors (else at most once a millisecond).
void uart_model_step(bool force);
// The same, with the count kept inline: what every port access calls.
extern int uart_steps_to_look;
void uart_model_look(bool force);
inline void uart_model_tick() {
    if (--uart_steps_to_look <= 0) uart_model_look(false);
}
// Sets the IRQ lines from the UARTs' pending interrupts and OUT2.
void uart_model_update_irqs();

// The bus side of the four UARTs: whether an address is one of their
// registers, and the register reads and writes.
bool uart_model_claims(std::uint16_t address);
std::uint8_t uart_model_in(std::uint16_t address);
void uart_model_out(std::uint16_t address, std::uint8_t value);

// Power-on state, detached from the lines.
void uart_model_reset();
