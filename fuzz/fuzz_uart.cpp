// The kit's UART driver on the serial hardware model, driven by the input:
// port tables and IRQ wiring, opens and closes with any buffer sizes, line
// settings, caller bytes, carrier and CTS changes, FIFO modes switched on
// behind the driver's back, reads and writes, and the time that passes
// between them (the model's clock is the input's). Nothing may crash or hang,
// the ring buffers keep their flags and indices consistent, every byte read
// or sent is one the caller typed or the door wrote, in order, and a closed
// port leaves its IRQ masked unless another open port shares it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "doorkit/comm/com.h"
#include "doorkit/comm/uart.h"
#include "lines/line.h"
#include "lines/line_registry.h"
#include "lines/line_scripted.h"
#include "pc/pic8259.h"
#include "pc/port_io.h"
#include "pc/uart16550.h"

namespace {

// A scripted line whose carrier gives out after a number of looks, so every
// wait that tests the carrier ends even when the handler never runs.
class BoundedLine : public ScriptedLine {
  public:
    void allow(int looks) { looks_ = looks; }
    bool carrier() override { return looks_-- > 0 && ScriptedLine::carrier(); }

  private:
    int looks_ = 0;
};

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }
};

// What port n was given and what came back, to check order and content.
struct Track {
    std::string typed;
    std::size_t read_from = 0;  // where the next byte read may start looking
    std::string written;
    std::size_t sent_from = 0;
};

// Enough looks at the carrier for any wait that the handler ends, few enough
// that a wait it never ends costs little.
constexpr int kLooksPerStep = 100;

BoundedLine* g_lines[5] = {};
Track g_track[5];

// The model's clock: only the input moves it.
long long g_now_ns = 0;
long long fuzz_clock() {
    return g_now_ns;
}

void check(bool ok) {
    if (!ok) std::abort();
}

// got must come from the stream at or after from, in order.
void check_in_order(const std::string& stream, std::size_t& from, std::uint8_t got) {
    const std::size_t at = stream.find(static_cast<char>(got), from);
    check(at != std::string::npos);
    from = at + 1;
}

void check_ring(std::uint16_t in, std::uint16_t out, std::uint16_t size, bool empty, bool full) {
    check(!(empty && full));
    check(in < size && out < size);
    if (empty || full) check(in == out);
    if (!empty && !full) check(in != out);
}

void check_ports() {
    check(cpu_interrupts_enabled());
    for (int n = 1; n <= 4; ++n) {
        const UartPort& p = uart_ports[static_cast<std::size_t>(n)];
        if (!p.is_open) continue;
        check(p.rx_buffer.size() == p.rx_size && p.tx_buffer.size() == p.tx_size);
        check_ring(p.rx_in, p.rx_out, p.rx_size, p.flags & RX_EMPTY, p.flags & RX_FULL);
        check_ring(p.tx_in, p.tx_out, p.tx_size, p.flags & TX_EMPTY, p.flags & TX_FULL);
        check(uart_rx_ready(static_cast<std::uint8_t>(n)) == ((p.flags & RX_EMPTY) == 0));
    }
}

// The line's output so far must be bytes the door wrote, in order.
void check_sent(int n) {
    Track& t = g_track[n];
    for (const char c : g_lines[n]->take_output())
        check_in_order(t.written, t.sent_from, static_cast<std::uint8_t>(c));
}

bool irq_in_use(std::uint8_t irq) {
    for (int n = 1; n <= 4; ++n)
        if (uart_ports[static_cast<std::size_t>(n)].is_open &&
            uart_ports[static_cast<std::size_t>(n)].irq == irq)
            return true;
    return false;
}

void check_closed_irq(std::uint8_t irq) {
    if (irq > 15 || irq_in_use(irq)) return;
    const std::uint8_t mask = pic_state(irq >= 8 ? 1 : 0).imr;
    check((mask & (1u << (irq & 7))) != 0);
}

std::uint8_t pick_irq(std::uint8_t b) {
    static constexpr std::uint8_t kIrqs[] = {4, 3, 10, 5, 15, 7, 2, 20};
    return kIrqs[b & 7];
}

void power_on(Input& in) {
    for (int n = 1; n <= 4; ++n) {
        auto line = std::make_unique<BoundedLine>();
        g_lines[n] = line.get();
        g_track[n] = Track{};
        line_set_for_port(n, std::move(line));
        uart_model_attach(n, g_lines[n]);
    }
    hw_reset();
    uart_reset();
    g_now_ns = 0;
    uart_model_set_clock(fuzz_clock);
    ComPortTable table;
    com_get_port_table(table);
    const std::uint8_t wiring = in.byte();
    for (int i = 0; i < 4; ++i) {
        if (wiring & (1u << i)) table.irq[i] = pick_irq(in.byte());
        if (wiring & (0x10u << i)) uart_model_set_irq(i + 1, pick_irq(in.byte()) & 15);
    }
    com_set_port_table(table);
}

void set_line(std::uint8_t port, std::uint8_t b) {
    static constexpr std::int32_t kSpeeds[] = {0, 300, 2400, 38400, 57600, 76800, 115200, 230400};
    static constexpr char kParity[] = {'N', 'e', 'O', 'm', 'S', 'x', 'E', 'n'};
    uart_set_line(port, kSpeeds[b & 7], static_cast<std::uint8_t>(4 + (b >> 3) % 6),
                  kParity[(b >> 5) & 7], static_cast<std::uint8_t>(1 + (b & 1)));
}

void step(Input& in) {
    const std::uint8_t op = in.byte();
    const auto port = static_cast<std::uint8_t>(1 + ((op >> 4) & 3));
    BoundedLine& line = *g_lines[port];
    Track& t = g_track[port];
    for (int n = 1; n <= 4; ++n) g_lines[n]->allow(kLooksPerStep);
    switch (op & 0x0F) {
        case 0: {
            // Usually as the front end does it, the line set right after the
            // open; sometimes the open alone, which must find the buffers
            // empty however the port was closed.
            const std::uint16_t rx = static_cast<std::uint16_t>(1 + in.byte() % 64);
            const std::uint16_t tx = static_cast<std::uint16_t>(1 + in.byte() % 64);
            const std::uint8_t how = in.byte();
            if (uart_open(port, rx, tx) && (how & 0x80) == 0) set_line(port, how);
            break;
        }
        case 1:
            set_line(port, in.byte());
            break;
        case 2: {
            const std::uint8_t irq = uart_ports[port].irq;
            const bool was_open = uart_ports[port].is_open;
            uart_close(port);
            if (was_open) check_closed_irq(irq);
            check(uart_ports[port].flags == (RX_EMPTY | TX_EMPTY));
            break;
        }
        case 3: {
            std::string bytes;
            for (std::uint8_t k = in.byte() % 32; k > 0; --k)
                bytes.push_back(static_cast<char>(in.byte()));
            t.typed += bytes;
            line.push_input(bytes);
            break;
        }
        case 4:
            line.set_carrier(!line.ScriptedLine::carrier());
            break;
        case 5:
            line.set_cts((in.byte() & 1) != 0);
            break;
        case 6:
            if (uart_ports[port].is_open && uart_rx_ready(port)) {
                check_in_order(t.typed, t.read_from, uart_read_char(port));
            } else if (uart_ports[port].is_open) {
                check(uart_read_char(port) == 0);
            }
            break;
        case 7:
            if (uart_ports[port].is_open) {
                const std::uint8_t b = in.byte();
                t.written.push_back(static_cast<char>(b));
                uart_write_char_wait(port, b);
            }
            break;
        case 8:
            uart_drain(port);
            break;
        case 9:
            // Another program switches the FIFOs on or off behind the driver.
            port_out(static_cast<std::uint16_t>(uart_model_base(port) + 2), in.byte());
            break;
        case 10:
            uart_close_all();
            break;
        case 11:
            // Time passes: up to 255 characters at 115200 bps, or up to 2.5 s.
            g_now_ns += static_cast<long long>(in.byte()) * ((op & 0x40) ? 10000000LL : 86805LL);
            hw_idle();
            break;
        default:
            for (int i = 0; i < 3; ++i) hw_idle();
            break;
    }
    check_ports();
    check_sent(port);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    power_on(in);
    for (int steps = 0; in.more() && steps < 4096; ++steps) step(in);
    for (int n = 1; n <= 4; ++n) g_lines[n]->allow(kLooksPerStep);
    uart_close_all();
    // Every IRQ is masked again; the master's cascade line stays as it was.
    check((pic_state(0).imr | 0x04) == 0xFF && pic_state(1).imr == 0xFF);
    for (int n = 1; n <= 4; ++n) line_set_for_port(n, nullptr);
    hw_reset();
    uart_reset();
    uart_model_set_clock(nullptr);
    return 0;
}
