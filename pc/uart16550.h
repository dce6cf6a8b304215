#pragma once
// Four 16550-style UARTs: COM1 3F8h IRQ 4, COM2 2F8h IRQ 3, COM3 3E8h IRQ 4,
// COM4 2E8h IRQ 3. UART n is attached to the line of VESTRA_COM<n>, opened
// when the UART is first accessed.
//
// Registers at base + 0..7: RBR/THR (DLL with DLAB), IER (DLM with DLAB),
// IIR/FCR, LCR, MCR, LSR, MSR, SCR. Interrupts: line status (IIR 6) over
// received data (4) over transmitter empty (2) over modem status (0); IIR 1
// when none. The IRQ line is raised only while MCR OUT2 is set. LCR writes
// (after the divisor latch) set the line's speed and framing.
//
// The model is two files over one state object (UartModel, owned by
// uart16550.cpp), both under this header: uart16550.cpp is the registers and
// the interrupt logic a driver sees; uart16550_line.cpp is the line side
// (receive pacing, delivery, carrier, transmit to the line), described there.
//
// Steps: every register access, read or write, at any address, is a step of
// the model, and so are sti and the idle calls. Every kUartStepsPerReceive-th
// step delivers the bytes the lines hold as they fall due (reading the clock
// only when some line holds one), so a driver polling any register sees a
// due byte and its interrupt within that many accesses; every
// kUartStepsPerLook-th step, and every forced one, also reads the
// descriptors (at most once a millisecond) and looks at the modem lines
// (carrier, CTS). A byte sent re-reads that line's CTS. IRQ
// lines are driven only when a UART's interrupt state changes.

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/pic8259.h"

class Line;

// Steps between two looks at the clock and the lines' input: how many
// accesses late, at most, a due byte reaches a driver that polls.
inline constexpr int kUartStepsPerReceive = 64;
// Steps between two looks at the modem lines as well (a whole number of
// the above).
inline constexpr int kUartStepsPerLook = 1024;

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
void uart_model_look(bool force);
// Sets the IRQ lines from the UARTs' pending interrupts and OUT2.
void uart_model_update_irqs();
// Bytes moved from the lines into RBR so far: a wait that follows a step
// compares it to know whether the step brought input.
unsigned long long uart_model_received();

// The bus side of the four UARTs: whether an address is one of their
// registers.
bool uart_model_claims(std::uint16_t address);

// Power-on state, detached from the lines.
void uart_model_reset();

// The model's state, and the register accesses inline over it, so that an
// access at a driver's call site compiles to that register's own code: a
// driver makes a dozen per byte it sends.
namespace uart_model {

inline constexpr long long kNever = -(1LL << 62);
inline constexpr std::array<std::uint16_t, kUartCount> kBases{0x3F8, 0x2F8, 0x3E8, 0x2E8};
inline constexpr std::array<int, kUartCount> kIrqs{4, 3, 4, 3};
// Blocks of eight addresses below 400h (the PC's I/O space).
inline constexpr std::size_t kBlocks = 0x400 / 8;

struct Uart {
    UartRegisters r;
    int irq = 0;
    Line* line = nullptr;
    bool attached = false;
    bool asserting = false;  // drives its IRQ line (OUT2 and an interrupt pending)
    // The interrupt sources pending, in IER bit order (received data, THR
    // empty, line status, modem status), kept with the registers they
    // follow so that a look at the IRQ costs one load.
    std::uint8_t sources = 0;
    bool dcd = false;  // the line's carrier and CTS at the last look
    bool cts = false;
    bool arrival_known = false;  // the line holds bytes that arrived at arrival_ns
    long long arrival_ns = 0;
    long long next_due_ns = kNever;  // the next byte may enter RBR from then on
    long long polled_ns = kNever;
    std::uint16_t applied_divisor = 0;
    std::uint8_t applied_lcr = 0;
};

// Everything the four UARTs hold, in one object owned by the model.
struct UartModel {
    std::array<Uart, kUartCount> uarts{};
    std::array<int, 16> asking{};  // per IRQ line, how many UARTs assert it
    // The UART attached to its line that decodes each block (nullptr where
    // none is): what every access looks up, so that the attach test costs
    // nothing once a UART is attached.
    std::array<Uart*, kBlocks> attached_at{};
    // Some UART raised an IRQ line since the bus last looked for interrupts
    // to deliver: only then can a register access have made one deliverable.
    bool irq_raised = false;
    int steps_to_look = 0;            // steps left before the next look at the input
    int receives_to_look = 0;         // looks at the input left before the next full look
    long long now_ns = 0;             // the clock at the last look
    unsigned long long received = 0;  // bytes moved from the lines into RBR
    UartClock clock = nullptr;        // nullptr: the system's monotonic clock
};

extern UartModel the_model;
inline UartModel& model() {
    return the_model;
}

// The one place that says which accesses are steps: all of them.
[[gnu::always_inline]] inline void step() {
    if (--model().steps_to_look <= 0) uart_model_look(false);
}

inline bool loopback(const Uart& u) {
    return (u.r.mcr & kMcrLoop) != 0;
}

// The IIR value of each set of enabled, pending sources (IER bit order:
// received data, THR empty, line status, modem status), highest priority
// first: line status 6, received data 4, THR empty 2, modem status 0; 1 none.
inline constexpr std::array<std::uint8_t, 16> kIidOf = [] {
    std::array<std::uint8_t, 16> t{};
    for (unsigned m = 0; m < 16; ++m)
        t[m] = (m & 4) ? 6 : (m & 1) ? 4 : (m & 2) ? 2 : (m & 8) ? 0 : 1;
    return t;
}();

inline constexpr std::uint8_t kSrcData = 0x01, kSrcThre = 0x02, kSrcLine = 0x04, kSrcModem = 0x08;

inline std::uint8_t interrupt_id(const Uart& u) {
    return kIidOf[u.sources & u.r.ier];
}

inline void set_source(Uart& u, std::uint8_t bit, bool on) {
    u.sources = static_cast<std::uint8_t>(on ? u.sources | bit : u.sources & ~bit);
}

inline void set_rbr_full(Uart& u, bool full) {
    u.r.rbr_full = full;
    set_source(u, kSrcData, full);
}

inline void set_thre_pending(Uart& u, bool pending) {
    u.r.thre_pending = pending;
    set_source(u, kSrcThre, pending);
}

// After LSR's error bits or MSR's delta bits changed.
inline void sync_status_sources(Uart& u) {
    set_source(u, kSrcLine, (u.r.lsr & 0x1E) != 0);
    set_source(u, kSrcModem, (u.r.msr & 0x0F) != 0);
}

// Drives one IRQ line from every UART wired to it, after one of them
// started or stopped asserting it: the line is high while any asserts it.
inline void drive_irq(int irq, bool asserting) {
    int& n = model().asking[static_cast<std::size_t>(irq)];
    if (asserting ? n++ == 0 : --n == 0) {
        pic_set_irq_line(irq, asserting);
        if (asserting) model().irq_raised = true;
    }
}

// After anything that may change what the UART asks for: only a change
// reaches the controller.
inline void refresh_irq(Uart& u) {
    const bool asserting = (u.r.mcr & kMcrOut2) && interrupt_id(u) != 1;
    if (asserting == u.asserting) return;
    u.asserting = asserting;
    drive_irq(u.irq, asserting);
}

// What a read or write does beyond the registers, out of line.
std::uint8_t take_rbr(Uart& u);
std::uint8_t take_lsr(Uart& u, std::uint8_t lsr);
std::uint8_t take_msr(Uart& u);
void write_thr(Uart& u, std::uint8_t v);
void write_mcr(Uart& u, std::uint8_t v);
void apply_line_settings(Uart& u);
// An access to a UART not attached yet, or to no UART.
std::uint8_t first_in(std::uint16_t address);
void first_out(std::uint16_t address, std::uint8_t v);

// Between the two halves. What the registers ask of the line side
// (uart16550_line.cpp): move the line's next byte into a free RBR once it is
// due; the modem lines as the line has them now, into MSR; the same without
// deltas, the state since power-on or an attach.
void receive(Uart& u);
void update_msr(Uart& u);
void settle_msr(Uart& u);
// What the line side asks of the registers (uart16550.cpp): the modem inputs
// (from the line as last looked at, or in loopback from MCR) into MSR, with
// their delta bits; publishing or withdrawing u in the table every access
// looks up; u's number less one.
void apply_inputs(Uart& u);
void mark_attached(Uart& u, bool on);
int index_of(const Uart& u);

inline std::uint8_t take_thre(Uart& u, std::uint8_t iir) {
    set_thre_pending(u, false);
    refresh_irq(u);
    return iir;
}

inline void write_ier(Uart& u, std::uint8_t v) {
    v &= 0x0F;
    const bool enabling_thre = (v & 0x02) && !(u.r.ier & 0x02);
    u.r.ier = v;
    if (enabling_thre) set_thre_pending(u, true);  // THR is always empty here
    if (!(v & 0x02)) set_thre_pending(u, false);
}

// A register read; a read that clears a condition (RBR, IIR on THR empty,
// LSR errors, MSR deltas) updates the IRQ line, the others change nothing.
[[gnu::always_inline]] inline std::uint8_t read_reg(Uart& u, unsigned offset) {
    const UartRegisters& r = u.r;
    const bool dlab = (r.lcr & 0x80) != 0;
    switch (offset) {
        case kUartRbr:
            return dlab ? static_cast<std::uint8_t>(r.divisor & 0xFF) : take_rbr(u);
        case kUartIer:
            return dlab ? static_cast<std::uint8_t>(r.divisor >> 8) : r.ier;
        case kUartIir: {
            const std::uint8_t id = interrupt_id(u);
            const auto v = static_cast<std::uint8_t>(id | ((r.fcr & 1) ? 0xC0 : 0));
            return id == 2 ? take_thre(u, v) : v;
        }
        case kUartLcr:
            return r.lcr;
        case kUartMcr:
            return r.mcr;
        case kUartLsr: {
            const auto v = static_cast<std::uint8_t>(r.lsr | kLsrThrEmpty | kLsrTxEmpty |
                                                     (r.rbr_full ? kLsrDataReady : 0));
            return r.lsr != 0 ? take_lsr(u, v) : v;
        }
        case kUartMsr:
            return (r.msr & 0x0F) ? take_msr(u) : r.msr;
        case kUartScr:
            return r.scr;
        default:
            __builtin_unreachable();  // offset is address & 7
    }
}

// A register write; only IER, THR and MCR can change what the UART asks for.
[[gnu::always_inline]] inline void write_reg(Uart& u, unsigned offset, std::uint8_t v) {
    UartRegisters& r = u.r;
    const bool dlab = (r.lcr & 0x80) != 0;
    switch (offset) {
        case kUartRbr:
            if (dlab)
                r.divisor = static_cast<std::uint16_t>((r.divisor & 0xFF00) | v);
            else
                write_thr(u, v);
            return;
        case kUartIer:
            if (dlab) {
                r.divisor = static_cast<std::uint16_t>((r.divisor & 0x00FF) | (v << 8));
                return;
            }
            write_ier(u, v);
            refresh_irq(u);
            return;
        case kUartIir:
            r.fcr = static_cast<std::uint8_t>(v & 0xC9);
            return;
        case kUartLcr:
            r.lcr = v;
            if (!(v & 0x80)) apply_line_settings(u);
            return;
        case kUartMcr:
            write_mcr(u, v);
            return;
        case kUartScr:
            r.scr = v;
            return;
        case kUartLsr:
        case kUartMsr:
            return;  // read-only
        default:
            __builtin_unreachable();  // offset is address & 7
    }
}

inline Uart* attached_at(std::uint16_t address) {
    return address < 0x400 ? model().attached_at[address >> 3] : nullptr;
}

}  // namespace uart_model

// A register read and write at any address (the bus's general path): each
// is a step.
inline std::uint8_t uart_model_in(std::uint16_t address) {
    uart_model::step();
    uart_model::Uart* u = uart_model::attached_at(address);
    if (!u) [[unlikely]]
        return uart_model::first_in(address);
    return uart_model::read_reg(*u, address & 7u);
}
inline void uart_model_out(std::uint16_t address, std::uint8_t value) {
    uart_model::step();
    uart_model::Uart* u = uart_model::attached_at(address);
    if (!u) [[unlikely]]
        return uart_model::first_out(address, value);
    uart_model::write_reg(*u, address & 7u, value);
}

// The same as uart_model_in(base + offset) and uart_model_out, with the
// offset known where a UART's block starts at base (uart_model_block_at):
// the register's own code runs where the driver makes the access.
inline bool uart_model_block_at(std::uint16_t base, unsigned offset) {
    // The start of a block of eight below 400h.
    return offset < 8 && (base & 0xFC07) == 0 &&
           uart_model::model().attached_at[base >> 3] != nullptr;
}
[[gnu::always_inline]] inline std::uint8_t uart_model_in_at(std::uint16_t base, unsigned offset) {
    uart_model::step();
    return uart_model::read_reg(*uart_model::model().attached_at[base >> 3], offset);
}
[[gnu::always_inline]] inline void uart_model_out_at(std::uint16_t base, unsigned offset,
                                                     std::uint8_t value) {
    uart_model::step();
    uart_model::write_reg(*uart_model::model().attached_at[base >> 3], offset, value);
}

// Some UART raised an IRQ line since the last call (the bus then looks for
// an interrupt to deliver).
inline bool uart_model_take_irq_raised() {
    if (!uart_model::model().irq_raised) [[likely]]
        return false;
    uart_model::model().irq_raised = false;
    return true;
}
