// The four 16550-style UARTs attached to the lines.

#include "platform/uart16550.h"

#include <array>

#include "platform/line.h"
#include "platform/pic8259.h"

namespace {

constexpr std::array<std::uint16_t, kUartCount> kBases{0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr std::array<int, kUartCount> kIrqs{4, 3, 4, 3};

struct Uart {
    UartRegisters r;
    int irq = 0;
    Line* line = nullptr;
    bool attached = false;
    long long polled_ms = -1000;
    std::uint16_t applied_divisor = 0;
    std::uint8_t applied_lcr = 0;
};

std::array<Uart, kUartCount> power_on() {
    std::array<Uart, kUartCount> u{};
    for (std::size_t i = 0; i < u.size(); ++i) u[i].irq = kIrqs[i];
    return u;
}

std::array<Uart, kUartCount> uarts = power_on();
std::uint16_t irq_driven = 0;  // IRQ lines the UARTs drive high, one bit each

Uart* uart_at(std::uint16_t address) {
    for (Uart& u : uarts) {
        const auto base = kBases[static_cast<std::size_t>(&u - uarts.data())];
        if (address >= base && address < base + 8) return &u;
    }
    return nullptr;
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
std::uint8_t interrupt_id(const Uart& u) {
    const UartRegisters& r = u.r;
    if ((r.ier & 0x04) && (r.lsr & 0x1E)) return 6;
    if ((r.ier & 0x01) && r.rbr_full) return 4;
    if ((r.ier & 0x02) && r.thre_pending) return 2;
    if ((r.ier & 0x08) && (r.msr & 0x0F)) return 0;
    return 1;
}

// The modem inputs, from the line or, in loopback, from the MCR outputs.
void update_msr(Uart& u) {
    std::uint8_t inputs = 0;
    if (loopback(u)) {
        const std::uint8_t m = u.r.mcr;
        if (m & kMcrRts) inputs |= kMsrCts;
        if (m & kMcrDtr) inputs |= kMsrDsr;
        if (m & 0x04) inputs |= 0x40;
        if (m & kMcrOut2) inputs |= kMsrDcd;
    } else if (u.line) {
        const bool dcd = u.line->carrier();
        if (dcd) inputs |= kMsrDcd | kMsrDsr;
        if (dcd && u.line->clear_to_send()) inputs |= kMsrCts;
    }
    const auto changed = static_cast<std::uint8_t>((u.r.msr ^ inputs) & 0xF0);
    auto deltas = static_cast<std::uint8_t>(u.r.msr & 0x0F);
    if (changed & kMsrCts) deltas |= kMsrDcts;
    if (changed & kMsrDsr) deltas |= kMsrDdsr;
    if (changed & kMsrDcd) deltas |= kMsrDdcd;
    if ((changed & 0x40) && !(inputs & 0x40)) deltas |= 0x04;  // trailing edge of RI
    u.r.msr = static_cast<std::uint8_t>(inputs | deltas);
}

// The modem inputs as they stand, without deltas: the state since power-on.
void settle_msr(Uart& u) {
    update_msr(u);
    u.r.msr &= 0xF0;
}

void receive(Uart& u, bool force) {
    if (u.r.rbr_full || !u.line || loopback(u)) return;
    if (!u.line->has_buffered_input()) {
        const long long now = line_clock_ms();
        if (!force && now - u.polled_ms < 1) return;
        u.polled_ms = now;
        u.line->poll_input();
        if (!u.line->has_buffered_input()) return;
    }
    std::uint8_t b = 0;
    if (u.line->read(&b, 1) == 1) {
        u.r.rbr = b;
        u.r.rbr_full = true;
    }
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
        case kUartRbr:
            if (dlab) return static_cast<std::uint8_t>(r.divisor & 0xFF);
            r.rbr_full = false;
            return r.rbr;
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
    if (line) settle_msr(u);
}

// Only lines that change are passed on: this runs at every port access.
void uart_model_update_irqs() {
    std::uint16_t level = 0;
    for (const Uart& u : uarts)
        if ((u.r.mcr & kMcrOut2) && interrupt_id(u) != 1)
            level = static_cast<std::uint16_t>(level | (1u << u.irq));
    const auto changed = static_cast<std::uint16_t>(level ^ irq_driven);
    if (changed == 0) return;
    irq_driven = level;
    for (int i = 0; i < 16; ++i)
        if (changed & (1u << i)) pic_set_irq_line(i, (level & (1u << i)) != 0);
}

void uart_model_step(bool force) {
    for (Uart& u : uarts) {
        if (!u.attached) continue;
        receive(u, force);
        update_msr(u);
    }
    uart_model_update_irqs();
}

bool uart_model_claims(std::uint16_t address) {
    return uart_at(address) != nullptr;
}

std::uint8_t uart_model_in(std::uint16_t address) {
    Uart* u = uart_at(address);
    if (!u) return 0xFF;
    attach(*u);
    return read_reg(*u, address & 7);
}

void uart_model_out(std::uint16_t address, std::uint8_t value) {
    Uart* u = uart_at(address);
    if (!u) return;
    attach(*u);
    write_reg(*u, address & 7, value);
}

void uart_model_reset() {
    uarts = power_on();
    irq_driven = 0;
}
