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
    bool dcd = false;        // the line's carrier and CTS at the last look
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
std::uint16_t irq_driven = 0;  // IRQ lines the UARTs drive high, one bit each
std::array<int, 16> asking{};  // per IRQ line, how many UARTs assert it

Uart* uart_at(std::uint16_t address) {
    switch (address & 0xFFF8) {
        case 0x3F8:
            return &uarts[0];
        case 0x2F8:
            return &uarts[1];
        case 0x3E8:
            return &uarts[2];
        case 0x2E8:
            return &uarts[3];
        default:
            return nullptr;
    }
}

int index_of(const Uart& u) {
    return static_cast<int>(&u - uarts.data());
}

void settle_msr(Uart& u);

void attach(Uart& u) {
    if (u.attached) return;
    u.attached = true;
    u.line = line_for_port(index_of(u) + 1);
    settle_msr(u);
}

bool loopback(const Uart& u) {
    return (u.r.mcr & kMcrLoop) != 0;
}

// The source the IIR reports, highest priority first; 1 when none.
inline std::uint8_t interrupt_id(const Uart& u) {
    const UartRegisters& r = u.r;
    if ((r.ier & 0x04) && (r.lsr & 0x1E)) return 6;
    if ((r.ier & 0x01) && r.rbr_full) return 4;
    if ((r.ier & 0x02) && r.thre_pending) return 2;
    if ((r.ier & 0x08) && (r.msr & 0x0F)) return 0;
    return 1;
}

// Drives one IRQ line from every UART wired to it, after one of them
// started or stopped asserting it.
void drive_irq(int irq, bool asserting) {
    int& n = asking[static_cast<std::size_t>(irq)];
    n += asserting ? 1 : -1;
    const bool high = n > 0;
    const auto bit = static_cast<std::uint16_t>(1u << irq);
    if (((irq_driven & bit) != 0) == high) return;
    irq_driven = static_cast<std::uint16_t>(high ? irq_driven | bit : irq_driven & ~bit);
    pic_set_irq_line(irq, high);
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
    u.r.rbr_full = true;
    u.next_due_ns = due + char_ns(u);
}

// A full look at one UART's line: modem lines, input, IRQ.
void look(Uart& u, bool force) {
    update_msr(u);
    receive(u, force);
    refresh_irq(u);
}

void apply_line_settings(Uart& u) {
    if (!u.line || u.r.divisor == 0) return;
    if (u.r.divisor == u.applied_divisor && u.r.lcr == u.applied_lcr) return;
    u.applied_divisor = u.r.divisor;
    u.applied_lcr = u.r.lcr;
    static constexpr char kParity[] = {'O', 'E', 'M', 'S'};
    const char parity = (u.r.lcr & 0x08) ? kParity[(u.r.lcr >> 4) & 3] : 'N';
    u.line->set_speed(115200 / u.r.divisor, (u.r.lcr & 3) + 5, parity, (u.r.lcr & 4) ? 2 : 1);
}

void transmit(Uart& u, std::uint8_t b) {
    if (loopback(u)) {
        if (u.r.rbr_full) u.r.lsr |= 0x02;  // overrun
        u.r.rbr = b;
        u.r.rbr_full = true;
    } else if (u.line) {
        u.line->write_byte(b);
        u.cts = u.dcd && u.line->clear_to_send();  // the queue may have crossed its mark
        apply_inputs(u);
    }
    u.r.thre_pending = (u.r.ier & 0x02) != 0;  // sent at once: THR is empty again
}

void write_ier(Uart& u, std::uint8_t v) {
    v &= 0x0F;
    const bool enabling_thre = (v & 0x02) && !(u.r.ier & 0x02);
    u.r.ier = v;
    if (enabling_thre) u.r.thre_pending = true;  // THR is always empty here
    if (!(v & 0x02)) u.r.thre_pending = false;
}

std::uint8_t read_reg(Uart& u, int offset) {
    UartRegisters& r = u.r;
    const bool dlab = (r.lcr & 0x80) != 0;
    switch (offset) {
        case kUartRbr: {
            if (dlab) return static_cast<std::uint8_t>(r.divisor & 0xFF);
            const std::uint8_t v = r.rbr;
            r.rbr_full = false;
            receive(u, false);  // the next byte already due follows at once
            return v;
        }
        case kUartIer:
            return dlab ? static_cast<std::uint8_t>(r.divisor >> 8) : r.ier;
        case kUartIir: {
            const std::uint8_t id = interrupt_id(u);
            if (id == 2) r.thre_pending = false;
            return static_cast<std::uint8_t>(id | ((r.fcr & 1) ? 0xC0 : 0));
        }
        case kUartLcr:
            return r.lcr;
        case kUartMcr:
            return r.mcr;
        case kUartLsr: {
            const auto v = static_cast<std::uint8_t>(r.lsr | kLsrThrEmpty | kLsrTxEmpty |
                                                     (r.rbr_full ? kLsrDataReady : 0));
            r.lsr = 0;  // reading clears the error bits
            return v;
        }
        case kUartMsr: {
            const std::uint8_t v = r.msr;
            r.msr &= 0xF0;
            return v;
        }
        default:
            return r.scr;
    }
}

void write_reg(Uart& u, int offset, std::uint8_t v) {
    UartRegisters& r = u.r;
    const bool dlab = (r.lcr & 0x80) != 0;
    switch (offset) {
        case kUartRbr:
            if (dlab)
                r.divisor = static_cast<std::uint16_t>((r.divisor & 0xFF00) | v);
            else
                transmit(u, v);
            break;
        case kUartIer:
            if (dlab)
                r.divisor = static_cast<std::uint16_t>((r.divisor & 0x00FF) | (v << 8));
            else
                write_ier(u, v);
            break;
        case kUartIir:
            r.fcr = static_cast<std::uint8_t>(v & 0xC9);
            break;
        case kUartLcr:
            r.lcr = v;
            if (!(v & 0x80)) apply_line_settings(u);
            break;
        case kUartMcr:
            r.mcr = static_cast<std::uint8_t>(v & 0x1F);
            update_msr(u);
            break;
        case kUartScr:
            r.scr = v;
            break;
        default:
            break;  // LSR and MSR are read-only
    }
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
    u.attached = line != nullptr;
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
    std::uint16_t level = 0;
    asking.fill(0);
    for (Uart& u : uarts) {
        u.asserting = (u.r.mcr & kMcrOut2) && interrupt_id(u) != 1;
        if (u.asserting) {
            level = static_cast<std::uint16_t>(level | (1u << u.irq));
            ++asking[static_cast<std::size_t>(u.irq)];
        }
    }
    const auto changed = static_cast<std::uint16_t>(level ^ irq_driven);
    if (changed == 0) return;
    irq_driven = level;
    for (int i = 0; i < 16; ++i)
        if (changed & (1u << i)) pic_set_irq_line(i, (level & (1u << i)) != 0);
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
    Uart* u = uart_at(address);
    if (!u) return 0xFF;
    attach(*u);
    const int offset = address & 7;
    const std::uint8_t v = read_reg(*u, offset);
    // Only reading RBR, IIR, LSR and MSR clears a condition.
    if (offset == kUartRbr || offset == kUartIir || offset == kUartLsr || offset == kUartMsr)
        refresh_irq(*u);
    return v;
}

void uart_model_out(std::uint16_t address, std::uint8_t value) {
    Uart* u = uart_at(address);
    if (!u) return;
    attach(*u);
    write_reg(*u, address & 7, value);
    refresh_irq(*u);
}

void uart_model_reset() {
    uarts = power_on();
    irq_driven = 0;
    asking.fill(0);
    uart_steps_to_look = 0;
}
