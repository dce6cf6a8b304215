// The bound on the UART driver's waits for its interrupt handler.

#include "doorkit/comm/uart_stall.h"

#include <array>

#include "console/console.h"
#include "doorkit/comm/uart_port.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPauseAfter = std::chrono::milliseconds(50);

// Per port, the transmit index at which a wait gave up (-1: none).
std::array<int, kUartPorts + 1> stalled_at = [] {
    std::array<int, kUartPorts + 1> a{};
    a.fill(-1);
    return a;
}();

}  // namespace

// The clock is read only once the wait really waits: most waits never do,
// and a byte's cost must not include a clock read.
bool UartTxWatch::stalled() {
    const std::uint16_t out = uart_ports[port_].tx_out;
    int& marker = stalled_at[port_];
    if (out != last_out_) {
        last_out_ = out;
        since_ = Clock::now();
        marker = -1;
        return false;
    }
    if (marker == out) return true;
    if (!started_) {
        started_ = true;
        since_ = Clock::now();
        return false;
    }
    const auto still = Clock::now() - since_;
    if (still >= std::chrono::milliseconds(kUartStallMs)) {
        marker = out;
        return true;
    }
    if (still >= kPauseAfter) con_wait(nullptr, 0, 1);
    return false;
}

void uart_stall_forget(std::uint8_t port) {
    if (port <= kUartPorts) stalled_at[port] = -1;
}
