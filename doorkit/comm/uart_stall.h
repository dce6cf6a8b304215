#pragma once
// The bound on the UART driver's waits for its interrupt handler. A port
// whose handler never runs (the control file names an IRQ the UART is not
// on) would otherwise keep uart_write_char_wait and uart_drain waiting for
// as long as the caller stays connected, with the sysop unable to end the
// door: a transmitter that takes no byte for kUartStallMs ends the wait,
// and further waits end at once until it takes a byte again.

#include <chrono>
#include <cstdint>

inline constexpr long long kUartStallMs = 3000;

// One wait of the driver: constructed when the wait starts, with the
// port's transmit index then (every byte sent makes one, so it is inline).
class UartTxWatch {
  public:
    UartTxWatch(std::uint8_t port, std::uint16_t tx_out) : port_(port), last_out_(tx_out) {}
    // The transmitter has taken nothing for too long; also pauses briefly
    // once it has been still for a moment, so a stalled wait costs no CPU.
    bool stalled();

  private:
    std::uint8_t port_;
    std::uint16_t last_out_;
    bool started_ = false;  // since_ holds the wait's first look
    std::chrono::steady_clock::time_point since_;
};

// Forgets a port's stall (the port is opened afresh).
void uart_stall_forget(std::uint8_t port);
