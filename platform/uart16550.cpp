// The four 16550-style UARTs attached to the lines.

#include "platform/uart16550.h"

#include <ctime>

#include <array>

#include "platform/line.h"
#include "platform/pic8259.h"

namespace {

using namespace uart_model;

constexpr long long kPollEveryNs = 1000000;  // a descriptor is read at most once a millisecond
// Ten bits (start, eight data, stop) at 115200 / divisor bits per second.
constexpr long long kCharNsPerDivisor = 10LL * 1000000000LL / 115200;

long long monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

UartClock clock_source = monotonic_ns;
long long now_ns = 0;  // the clock at the last look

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

int index_of(const Uart& u) {
    return static_cast<int>(&u - uarts.data());
}

void mark_attached(Uart& u, bool on) {
    u.attached = on;
    attached_at[kBases[static_cast<std::size_t>(index_of(u))] / 8] = on ? &u : nullptr;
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

inline void transmit(Uart& u, std::uint8_t b) {
    if (loopback(u)) {
        if (u.r.rbr_full) u.r.lsr |= 0x02;  // overrun
        u.r.rbr = b;
        set_rbr_full(u, true);
        sync_status_sources(u);
    } else if (u.line) {
        // The queue may have crossed its mark.
        const bool cts = (u.line->put_fast(b) || u.line->write_byte(b)) && u.dcd;
        if (cts != u.cts) {
            u.cts = cts;
            apply_inputs(u);
        }
    }
    set_thre_pending(u, (u.r.ier & 0x02) != 0);  // sent at once: THR is empty again
}

}  // namespace

// What a read clears, out of the way of the reads that clear nothing (each
// is a tail call there, so a plain read saves no registers).
std::uint8_t uart_model::take_rbr(Uart& u) {
    const std::uint8_t v = u.r.rbr;
    set_rbr_full(u, false);
    receive(u, false);  // the next byte already due follows at once
    refresh_irq(u);
    return v;
}

std::uint8_t uart_model::take_lsr(Uart& u, std::uint8_t lsr) {
    u.r.lsr = 0;  // the error bits
    sync_status_sources(u);
    refresh_irq(u);
    return lsr;
}

std::uint8_t uart_model::take_msr(Uart& u) {
    const std::uint8_t v = u.r.msr;
    u.r.msr &= 0xF0;  // the deltas
    sync_status_sources(u);
    refresh_irq(u);
    return v;
}

std::uint8_t uart_model::first_in(std::uint16_t address) {
    Uart* u = uart_at(address);
    if (!u) return 0xFF;
    attach(*u);
    return read_reg(*u, address & 7u);
}

void uart_model::write_thr(Uart& u, std::uint8_t v) {
    transmit(u, v);
    refresh_irq(u);
}

void uart_model::write_mcr(Uart& u, std::uint8_t v) {
    u.r.mcr = static_cast<std::uint8_t>(v & 0x1F);
    update_msr(u);
    refresh_irq(u);
}

void uart_model::first_out(std::uint16_t address, std::uint8_t v) {
    Uart* u = uart_at(address);
    if (!u) return;
    attach(*u);
    write_reg(*u, address & 7u, v);
}

// Speed and framing reach the line once the divisor latch is closed.
void uart_model::apply_line_settings(Uart& u) {
    if (!u.line || u.r.divisor == 0) return;
    if (u.r.divisor == u.applied_divisor && u.r.lcr == u.applied_lcr) return;
    u.applied_divisor = u.r.divisor;
    u.applied_lcr = u.r.lcr;
    static constexpr char kParity[] = {'O', 'E', 'M', 'S'};
    const char parity = (u.r.lcr & 0x08) ? kParity[(u.r.lcr >> 4) & 3] : 'N';
    u.line->set_speed(115200 / u.r.divisor, (u.r.lcr & 3) + 5, parity, (u.r.lcr & 4) ? 2 : 1);
}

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
    using namespace uart_model;
    Uart* u = address < 0x400 ? attached_at[address >> 3] : nullptr;
    if (!u) [[unlikely]]
        return first_in(address);
    return read_reg(*u, address & 7u);
}

void uart_model_out(std::uint16_t address, std::uint8_t value) {
    using namespace uart_model;
    Uart* u = address < 0x400 ? attached_at[address >> 3] : nullptr;
    if (!u) [[unlikely]]
        return first_out(address, value);
    write_reg(*u, address & 7u, value);
}

void uart_model_reset() {
    uarts = power_on();
    attached_at.fill(nullptr);
    asking.fill(0);
    irq_raised = false;
    uart_steps_to_look = 0;
}
