// The line side of the UART model: receive pacing, delivery into RBR, the
// carrier, and bytes written to THR going to the line.
//
// Receive is paced as on the chip: each byte from the line becomes due one
// character time (10 bits at 115200 / divisor; never slower than 115200 bps
// on a line that is not a serial device) after the previous one was due, or
// when it arrived if that is later. A due byte enters RBR once RBR is free
// (the UART itself loses nothing); at each delivery point every due byte
// comes, one per RBR read, each raising its interrupt; bytes not yet due
// wait in the line. The line reads ahead of the driver (at most
// kLineReadAheadBytes), so that the end of the caller's stream is seen behind
// any backlog: when the caller is gone (end of stream, reset, hang-up) DCD
// drops at the next look and the bytes not yet delivered are discarded, as
// a modem's carrier loss would; RBR and what the driver took stay.
// Transmit is not paced: a byte written to THR goes to the line at once and
// THR and the shift register are empty again. MSR: DCD and DSR from the
// line's carrier, CTS from its clear_to_send, with the delta bits.

#include "pc/uart16550.h"

#include "common/monotonic_clock.h"
#include "lines/line.h"
#include "lines/line_registry.h"

namespace uart_model {

namespace {

constexpr long long kPollEveryNs = 1000000;  // a descriptor is read at most once a millisecond
// Ten bits (start, eight data, stop) at 115200 / divisor bits per second.
constexpr long long kCharNsPerDivisor = 10LL * 1000000000LL / 115200;

void look_at_modem_lines(Uart& u) {
    if (!u.line || loopback(u)) return;
    u.dcd = u.line->carrier();
    u.cts = u.dcd && u.line->clear_to_send();
}

long long char_ns(const Uart& u) {
    const long long divisor = u.r.divisor == 0 ? 1 : u.r.divisor;
    return u.line && u.line->is_serial_device() ? divisor * kCharNsPerDivisor : kCharNsPerDivisor;
}

// Reads ahead from the descriptor, at most once a millisecond unless forced.
void poll_line(Uart& u, bool force) {
    if (!force && model().now_ns - u.polled_ns < kPollEveryNs) return;
    u.polled_ns = model().now_ns;
    u.line->read_ahead(kLineReadAheadBytes);
}

// The line holds a byte, and the time it arrived is known: the time of the
// look that first saw the line's buffer hold something.
bool line_holds_byte(Uart& u) {
    if (!u.line->has_buffered_input()) {
        u.arrival_known = false;
        return false;
    }
    if (!u.arrival_known) {
        u.arrival_known = true;
        u.arrival_ns = model().now_ns;
    }
    return true;
}

// The caller has gone: what the line still holds never reaches the UART.
void discard_undelivered(Uart& u) {
    std::uint8_t sink[4096];
    while (u.line->has_buffered_input() && u.line->read(sink, sizeof sink) > 0) {
    }
    u.arrival_known = false;
}

// A full look at one UART's line: input, modem lines, delivery, IRQ. A byte
// due when the carrier drops still enters a free RBR.
void look(Uart& u, bool force) {
    const bool had_carrier = u.dcd;
    if (u.line && !loopback(u)) poll_line(u, force);
    update_msr(u);
    if (u.dcd || had_carrier) receive(u);
    if (u.line && !loopback(u) && !u.dcd) discard_undelivered(u);
    refresh_irq(u);
}

// A look at one UART's input only, between two full looks: the line's
// buffered bytes as they fall due (the descriptor is read at full looks and
// idle calls, at most once a millisecond).
void look_at_input(Uart& u) {
    if (!u.line || loopback(u)) return;
    if (u.dcd) receive(u);
    refresh_irq(u);
}

// Some UART's line holds input for it: only then can a look between two
// full ones deliver anything, so only then is the clock read.
bool input_waits() {
    for (const Uart& u : model().uarts)
        if (u.attached && u.line && !loopback(u) && u.line->has_buffered_input()) return true;
    return false;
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

void receive(Uart& u) {
    if (u.r.rbr_full || !u.line || loopback(u)) return;
    if (!line_holds_byte(u)) return;
    const long long due = u.next_due_ns > u.arrival_ns ? u.next_due_ns : u.arrival_ns;
    if (due > model().now_ns) return;
    std::uint8_t b = 0;
    if (u.line->read(&b, 1) != 1) return;
    u.r.rbr = b;
    set_rbr_full(u, true);
    ++model().received;
    u.next_due_ns = due + char_ns(u);
}

void update_msr(Uart& u) {
    look_at_modem_lines(u);
    apply_inputs(u);
}

void settle_msr(Uart& u) {
    update_msr(u);
    u.r.msr &= 0xF0;
    sync_status_sources(u);
}

void write_thr(Uart& u, std::uint8_t v) {
    transmit(u, v);
    refresh_irq(u);
}

// Speed and framing reach the line once the divisor latch is closed.
void apply_line_settings(Uart& u) {
    if (!u.line || u.r.divisor == 0) return;
    if (u.r.divisor == u.applied_divisor && u.r.lcr == u.applied_lcr) return;
    u.applied_divisor = u.r.divisor;
    u.applied_lcr = u.r.lcr;
    static constexpr char kParity[] = {'O', 'E', 'M', 'S'};
    const char parity = (u.r.lcr & 0x08) ? kParity[(u.r.lcr >> 4) & 3] : 'N';
    u.line->set_speed(115200 / u.r.divisor, (u.r.lcr & 3) + 5, parity, (u.r.lcr & 4) ? 2 : 1);
}

}  // namespace uart_model

using namespace uart_model;

void uart_model_attach(int n, Line* line) {
    if (n < 1 || n > kUartCount) return;
    Uart& u = model().uarts[static_cast<std::size_t>(n - 1)];
    u.line = line;
    mark_attached(u, line != nullptr);
    u.applied_divisor = 0;
    u.arrival_known = false;
    u.next_due_ns = kNever;
    u.polled_ns = kNever;
    if (line) settle_msr(u);
    refresh_irq(u);
}

namespace {

// A line put in place of port n's, or forgotten, is taken at the next access.
const bool replaced_hook_installed = [] {
    line_set_replaced_hook([](int n) { uart_model_attach(n, nullptr); });
    return true;
}();

}  // namespace

void uart_model_set_clock(UartClock clock) {
    model().clock = clock;
    model().steps_to_look = 0;
    model().receives_to_look = 0;
}

void uart_model_look(bool force) {
    UartModel& m = model();
    m.steps_to_look = kUartStepsPerReceive;
    const bool full = force || --m.receives_to_look <= 0;
    if (!full && !input_waits()) return;
    if (full) m.receives_to_look = kUartStepsPerLook / kUartStepsPerReceive;
    m.now_ns = m.clock ? m.clock() : monotonic_ns();
    for (Uart& u : m.uarts) {
        if (!u.attached) continue;
        if (full)
            look(u, force);
        else
            look_at_input(u);
    }
}

void uart_model_step(bool force) {
    if (force)
        uart_model_look(true);
    else
        uart_model::step();
}
