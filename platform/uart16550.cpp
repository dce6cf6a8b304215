// The four 16550-style UARTs attached to the lines.

#include "platform/uart16550.h"

#include <ctime>

#include <array>

#include "platform/line.h"
#include "platform/pic8259.h"

namespace {

constexpr std::array<std::uint16_t, kUartCount> kBases{0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr std::array<int, kUartCount> kIrqs{4, 3, 4, 3};

constexpr long long kNever = -(1LL << 62);
constexpr long long kPollEveryNs = 1000000;  // a descriptor is read at most once a millisecond
// Ten bits (start, eight data, stop) at 115200 / divisor bits per second.
constexpr long long kCharNsPerDivisor = 10LL * 1000000000LL / 115200;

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

long long monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

UartClock clock_source = monotonic_ns;
long long now_ns = 0;  // the clock at the last look

std::array<Uart, kUartCount> power_on() {
    std::array<Uart, kUartCount> u{};
    for (std::size_t i = 0; i < u.size(); ++i) u[i].irq = kIrqs[i];
    return u;
}

std::array<Uart, kUartCount> uarts = power_on();
std::array<int, 16> asking{};  // per IRQ line, how many UARTs assert it

// The UART that decodes each block of eight addresses below 400h (the PC's
// I/O space), nullptr where none does.
constexpr std::size_t kBlocks = 0x400 / 8;
const std::array<Uart*, kBlocks> kUartOfBlock = [] {
    std::array<Uart*, kBlocks> t{};
    for (std::size_t i = 0; i < kBases.size(); ++i) t[kBases[i] / 8] = &uarts[i];
    return t;
}();

inline Uart* uart_at(std::uint16_t address) {
    return address < 0x400 ? kUartOfBlock[address >> 3] : nullptr;
}

// The same for the UARTs attached to their lines: what every access looks
// up, so that the attach test costs nothing once a UART is attached.
std::array<Uart*, kBlocks> attached_at{};

int index_of(const Uart& u) {
    return static_cast<int>(&u - uarts.data());
}

void mark_attached(Uart& u, bool on) {
    u.attached = on;
    attached_at[kBases[static_cast<std::size_t>(index_of(u))] / 8] = on ? &u : nullptr;
}

bool loopback(const Uart& u) {
    return (u.r.mcr & kMcrLoop) != 0;
}

// The IIR value of each set of enabled, pending sources (IER bit order:
// received data, THR empty, line status, modem status), highest priority
// first: line status 6, received data 4, THR empty 2, modem status 0; 1 none.
constexpr std::array<std::uint8_t, 16> kIidOf = [] {
    std::array<std::uint8_t, 16> t{};
    for (unsigned m = 0; m < 16; ++m)
        t[m] = (m & 4) ? 6 : (m & 1) ? 4 : (m & 2) ? 2 : (m & 8) ? 0 : 1;
    return t;
}();

constexpr std::uint8_t kSrcData = 0x01, kSrcThre = 0x02, kSrcLine = 0x04, kSrcModem = 0x08;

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
void drive_irq(int irq, bool asserting) {
    int& n = asking[static_cast<std::size_t>(irq)];
    if (asserting ? n++ == 0 : --n == 0) pic_set_irq_line(irq, asserting);
}

// After anything that may change what the UART asks for: only a change
// reaches the controller.
inline void refresh_irq(Uart& u) {
    const bool asserting = (u.r.mcr & kMcrOut2) && interrupt_id(u) != 1;
    if (asserting == u.asserting) return;
    u.asserting = asserting;
    drive_irq(u.irq, asserting);
}

// The modem inputs, in loopback from the MCR outputs, else from the line
// as last looked at.
void apply_inputs(Uart& u) {
    std::uint8_t inputs = 0;
    if (loopback(u)) {
        const std::uint8_t m = u.r.mcr;
        if (m & kMcrRts) inputs |= kMsrCts;
        if (m & kMcrDtr) inputs |= kMsrDsr;
        if (m & 0x04) inputs |= 0x40;
        if (m & kMcrOut2) inputs |= kMsrDcd;
    } else if (u.line) {
        if (u.dcd) inputs |= kMsrDcd | kMsrDsr;
        if (u.cts) inputs |= kMsrCts;
    }
    if (((u.r.msr ^ inputs) & 0xF0) == 0) return;
    const auto changed = static_cast<std::uint8_t>((u.r.msr ^ inputs) & 0xF0);
    auto deltas = static_cast<std::uint8_t>(u.r.msr & 0x0F);
    if (changed & kMsrCts) deltas |= kMsrDcts;
    if (changed & kMsrDsr) deltas |= kMsrDdsr;
    if (changed & kMsrDcd) deltas |= kMsrDdcd;
    if ((changed & 0x40) && !(inputs & 0x40)) deltas |= 0x04;  // trailing edge of RI
    u.r.msr = static_cast<std::uint8_t>(inputs | deltas);
    sync_status_sources(u);
}

void look_at_modem_lines(Uart& u) {
    if (!u.line || loopback(u)) return;
    u.dcd = u.line->carrier();
    u.cts = u.dcd && u.line->clear_to_send();
}

void update_msr(Uart& u) {
    look_at_modem_lines(u);
    apply_inputs(u);
}

// The modem inputs as they stand, without deltas: the state since power-on.
void settle_msr(Uart& u) {
    update_msr(u);
    u.r.msr &= 0xF0;
    sync_status_sources(u);
}

// On the first access after power-on or a detach.
[[gnu::noinline]] void attach(Uart& u) {
    mark_attached(u, true);
    u.line = line_for_port(index_of(u) + 1);
    settle_msr(u);
    refresh_irq(u);
}

long long char_ns(const Uart& u) {
    const long long divisor = u.r.divisor == 0 ? 1 : u.r.divisor;
    return u.line && u.line->is_serial_device() ? divisor * kCharNsPerDivisor : kCharNsPerDivisor;
}

// The line holds a byte, and the time it arrived is known: the time of the
// look that first saw it. The descriptor is read only when the line's own
// buffer is empty, so every buffered byte arrived at that look.
bool line_holds_byte(Uart& u, bool force) {
    if (u.line->has_buffered_input()) {
        if (!u.arrival_known) {
            u.arrival_known = true;
            u.arrival_ns = now_ns;
        }
        return true;
    }
    u.arrival_known = false;
    if (!force && now_ns - u.polled_ns < kPollEveryNs) return false;
    u.polled_ns = now_ns;
    u.line->poll_input();
    if (!u.line->has_buffered_input()) return false;
    u.arrival_known = true;
    u.arrival_ns = now_ns;
    return true;
}

// Moves the line's next byte into a free RBR once it is due.
void receive(Uart& u, bool force) {
    if (u.r.rbr_full || !u.line || loopback(u)) return;
    if (!line_holds_byte(u, force)) return;
    const long long due = u.next_due_ns > u.arrival_ns ? u.next_due_ns : u.arrival_ns;
    if (due > now_ns) return;
    std::uint8_t b = 0;
    if (u.line->read(&b, 1) != 1) return;
    u.r.rbr = b;
    set_rbr_full(u, true);
    u.next_due_ns = due + char_ns(u);
}

// A full look at one UART's line: modem lines, input, IRQ.
void look(Uart& u, bool force) {
    update_msr(u);
    receive(u, force);
    refresh_irq(u);
}

[[gnu::noinline]] void apply_line_settings(Uart& u) {
    if (!u.line || u.r.divisor == 0) return;
    if (u.r.divisor == u.applied_divisor && u.r.lcr == u.applied_lcr) return;
    u.applied_divisor = u.r.divisor;
    u.applied_lcr = u.r.lcr;
    static constexpr char kParity[] = {'O', 'E', 'M', 'S'};
    const char parity = (u.r.lcr & 0x08) ? kParity[(u.r.lcr >> 4) & 3] : 'N';
    u.line->set_speed(115200 / u.r.divisor, (u.r.lcr & 3) + 5, parity, (u.r.lcr & 4) ? 2 : 1);
}

inline void transmit(Uart& u, std::uint8_t b) {
    if (loopback(u)) {
        if (u.r.rbr_full) u.r.lsr |= 0x02;  // overrun
        u.r.rbr = b;
        set_rbr_full(u, true);
        sync_status_sources(u);
    } else if (u.line) {
        // The queue may have crossed its mark.
        const bool cts = u.line->write_byte(b) && u.dcd;
        if (cts != u.cts) {
            u.cts = cts;
            apply_inputs(u);
        }
    }
    set_thre_pending(u, (u.r.ier & 0x02) != 0);  // sent at once: THR is empty again
}

void write_ier(Uart& u, std::uint8_t v) {
    v &= 0x0F;
    const bool enabling_thre = (v & 0x02) && !(u.r.ier & 0x02);
    u.r.ier = v;
    if (enabling_thre) set_thre_pending(u, true);  // THR is always empty here
    if (!(v & 0x02)) set_thre_pending(u, false);
}

// What a read clears, out of the way of the reads that clear nothing (each
// is a tail call there, so a plain read saves no registers).
[[gnu::noinline]] std::uint8_t take_rbr(Uart& u) {
    const std::uint8_t v = u.r.rbr;
    set_rbr_full(u, false);
    receive(u, false);  // the next byte already due follows at once
    refresh_irq(u);
    return v;
}

[[gnu::noinline]] std::uint8_t take_thre(Uart& u, std::uint8_t iir) {
    set_thre_pending(u, false);
    refresh_irq(u);
    return iir;
}

[[gnu::noinline]] std::uint8_t take_lsr(Uart& u, std::uint8_t lsr) {
    u.r.lsr = 0;  // the error bits
    sync_status_sources(u);
    refresh_irq(u);
    return lsr;
}

[[gnu::noinline]] std::uint8_t take_msr(Uart& u) {
    const std::uint8_t v = u.r.msr;
    u.r.msr &= 0xF0;  // the deltas
    sync_status_sources(u);
    refresh_irq(u);
    return v;
}

// A register read; a read that clears a condition (RBR, IIR on THR empty,
// LSR errors, MSR deltas) updates the IRQ line, the others change nothing.
inline std::uint8_t read_reg(Uart& u, unsigned offset) {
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

// An access to a UART not attached yet, or to no UART.
[[gnu::noinline]] std::uint8_t first_in(std::uint16_t address) {
    Uart* u = uart_at(address);
    if (!u) return 0xFF;
    attach(*u);
    return read_reg(*u, address & 7u);
}

[[gnu::noinline]] void write_thr(Uart& u, std::uint8_t v) {
    transmit(u, v);
    refresh_irq(u);
}

[[gnu::noinline]] void write_mcr(Uart& u, std::uint8_t v) {
    u.r.mcr = static_cast<std::uint8_t>(v & 0x1F);
    update_msr(u);
    refresh_irq(u);
}

// A register write; only IER, THR and MCR can change what the UART asks for.
inline void write_reg(Uart& u, unsigned offset, std::uint8_t v) {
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

[[gnu::noinline]] void first_out(std::uint16_t address, std::uint8_t v) {
    Uart* u = uart_at(address);
    if (!u) return;
    attach(*u);
    write_reg(*u, address & 7u, v);
}

}  // namespace

UartRegisters uart_model_registers(int n) {
    if (n < 1 || n > kUartCount) return {};
    return uarts[static_cast<std::size_t>(n - 1)].r;
}

std::uint16_t uart_model_base(int n) {
    return n >= 1 && n <= kUartCount ? kBases[static_cast<std::size_t>(n - 1)] : 0;
}

int uart_model_irq(int n) {
    return n >= 1 && n <= kUartCount ? uarts[static_cast<std::size_t>(n - 1)].irq : -1;
}

void uart_model_set_irq(int n, int irq) {
    if (n < 1 || n > kUartCount || irq < 0 || irq > 15) return;
    uarts[static_cast<std::size_t>(n - 1)].irq = irq;
    uart_model_update_irqs();
}

void uart_model_attach(int n, Line* line) {
    if (n < 1 || n > kUartCount) return;
    Uart& u = uarts[static_cast<std::size_t>(n - 1)];
    u.line = line;
    mark_attached(u, line != nullptr);
    u.applied_divisor = 0;
    u.arrival_known = false;
    u.next_due_ns = kNever;
    u.polled_ns = kNever;
    if (line) settle_msr(u);
    refresh_irq(u);
}

void uart_model_set_clock(UartClock clock) {
    clock_source = clock ? clock : monotonic_ns;
    uart_steps_to_look = 0;
}

// Every line from scratch (a UART rewired, the machine reset).
void uart_model_update_irqs() {
    const std::array<int, 16> was = asking;
    asking.fill(0);
    for (Uart& u : uarts) {
        u.asserting = (u.r.mcr & kMcrOut2) && interrupt_id(u) != 1;
        if (u.asserting) ++asking[static_cast<std::size_t>(u.irq)];
    }
    for (std::size_t i = 0; i < asking.size(); ++i)
        if ((was[i] > 0) != (asking[i] > 0)) pic_set_irq_line(static_cast<int>(i), asking[i] > 0);
}

int uart_steps_to_look = 0;

void uart_model_look(bool force) {
    uart_steps_to_look = kUartStepsPerLook;
    now_ns = clock_source();
    for (Uart& u : uarts)
        if (u.attached) look(u, force);
}

void uart_model_step(bool force) {
    if (force)
        uart_model_look(true);
    else
        uart_model_tick();
}

bool uart_model_claims(std::uint16_t address) {
    return uart_at(address) != nullptr;
}

std::uint8_t uart_model_in(std::uint16_t address) {
    Uart* u = address < 0x400 ? attached_at[address >> 3] : nullptr;
    if (!u) [[unlikely]]
        return first_in(address);
    return read_reg(*u, address & 7u);
}

void uart_model_out(std::uint16_t address, std::uint8_t value) {
    Uart* u = address < 0x400 ? attached_at[address >> 3] : nullptr;
    if (!u) [[unlikely]]
        return first_out(address, value);
    write_reg(*u, address & 7u, value);
}

void uart_model_reset() {
    uarts = power_on();
    attached_at.fill(nullptr);
    asking.fill(0);
    uart_steps_to_look = 0;
}
