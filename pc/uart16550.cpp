// The four 16550-style UARTs as a driver sees them: registers, interrupt
// sources and the IRQ lines. The line side is uart16550_line.cpp.

#include "pc/uart16550.h"

#include <array>

#include "lines/line.h"
#include "lines/line_registry.h"
#include "pc/pic8259.h"

namespace uart_model {

namespace {

constexpr std::array<Uart, kUartCount> power_on() {
    std::array<Uart, kUartCount> u{};
    for (std::size_t i = 0; i < u.size(); ++i) u[i].irq = kIrqs[i];
    return u;
}

// The UART that decodes each block of eight addresses below 400h (the PC's
// I/O space), nullptr where none does.
const std::array<Uart*, kBlocks> kUartOfBlock = [] {
    std::array<Uart*, kBlocks> t{};
    for (std::size_t i = 0; i < kBases.size(); ++i) t[kBases[i] / 8] = &the_model.uarts[i];
    return t;
}();

Uart* uart_at(std::uint16_t address) {
    return address < 0x400 ? kUartOfBlock[address >> 3] : nullptr;
}

// On the first access after power-on or a detach.
[[gnu::noinline]] void attach(Uart& u) {
    mark_attached(u, true);
    u.line = line_for_port(index_of(u) + 1);
    settle_msr(u);
    refresh_irq(u);
}

}  // namespace

UartModel the_model{power_on(), {}, {}, false, 0, 0, 0, 0, nullptr};

int index_of(const Uart& u) {
    return static_cast<int>(&u - model().uarts.data());
}

void mark_attached(Uart& u, bool on) {
    u.attached = on;
    model().attached_at[kBases[static_cast<std::size_t>(index_of(u))] / 8] = on ? &u : nullptr;
}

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

// What a read clears, out of the way of the reads that clear nothing (each
// is a tail call there, so a plain read saves no registers).
std::uint8_t take_rbr(Uart& u) {
    const std::uint8_t v = u.r.rbr;
    set_rbr_full(u, false);
    receive(u);  // the next byte already due follows at once
    refresh_irq(u);
    return v;
}

std::uint8_t take_lsr(Uart& u, std::uint8_t lsr) {
    u.r.lsr = 0;  // the error bits
    sync_status_sources(u);
    refresh_irq(u);
    return lsr;
}

std::uint8_t take_msr(Uart& u) {
    const std::uint8_t v = u.r.msr;
    u.r.msr &= 0xF0;  // the deltas
    sync_status_sources(u);
    refresh_irq(u);
    return v;
}

void write_mcr(Uart& u, std::uint8_t v) {
    u.r.mcr = static_cast<std::uint8_t>(v & 0x1F);
    update_msr(u);
    refresh_irq(u);
}

std::uint8_t first_in(std::uint16_t address) {
    Uart* u = uart_at(address);
    if (!u) return 0xFF;
    attach(*u);
    return read_reg(*u, address & 7u);
}

void first_out(std::uint16_t address, std::uint8_t v) {
    Uart* u = uart_at(address);
    if (!u) return;
    attach(*u);
    write_reg(*u, address & 7u, v);
}

}  // namespace uart_model

using namespace uart_model;

UartRegisters uart_model_registers(int n) {
    if (n < 1 || n > kUartCount) return {};
    return model().uarts[static_cast<std::size_t>(n - 1)].r;
}

std::uint16_t uart_model_base(int n) {
    return n >= 1 && n <= kUartCount ? kBases[static_cast<std::size_t>(n - 1)] : 0;
}

int uart_model_irq(int n) {
    return n >= 1 && n <= kUartCount ? model().uarts[static_cast<std::size_t>(n - 1)].irq : -1;
}

void uart_model_set_irq(int n, int irq) {
    if (n < 1 || n > kUartCount || irq < 0 || irq > 15) return;
    model().uarts[static_cast<std::size_t>(n - 1)].irq = irq;
    uart_model_update_irqs();
}

// Every line from scratch (a UART rewired, the machine reset).
unsigned long long uart_model_received() {
    return model().received;
}

void uart_model_update_irqs() {
    UartModel& m = model();
    const std::array<int, 16> was = m.asking;
    m.asking.fill(0);
    for (Uart& u : m.uarts) {
        u.asserting = (u.r.mcr & kMcrOut2) && interrupt_id(u) != 1;
        if (u.asserting) ++m.asking[static_cast<std::size_t>(u.irq)];
    }
    for (std::size_t i = 0; i < m.asking.size(); ++i)
        if ((was[i] > 0) != (m.asking[i] > 0))
            pic_set_irq_line(static_cast<int>(i), m.asking[i] > 0);
}

bool uart_model_claims(std::uint16_t address) {
    return uart_at(address) != nullptr;
}

// The clock stays: it is the test's, not the machine's.
void uart_model_reset() {
    UartModel& m = model();
    m.uarts = power_on();
    m.attached_at.fill(nullptr);
    m.asking.fill(0);
    m.irq_raised = false;
    m.steps_to_look = 0;
    m.receives_to_look = 0;
}
