// The UART driver's ring buffers against a plain reference queue: random
// sizes and random interleavings of caller bytes, reads and writes, with
// what is kept, lost and sent checked after every step.

#include <deque>
#include <random>
#include <string>

#include "uart_fixture.h"

namespace {

class UartAgainstReference : public UartTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(UartAgainstReference, KeepsLosesAndSendsAsAQueueOfItsSize) {
    std::mt19937 rng(GetParam());
    const auto rx_size = static_cast<std::uint16_t>(1 + rng() % 9);
    const auto tx_size = static_cast<std::uint16_t>(1 + rng() % 9);
    ASSERT_TRUE(uart_open(1, rx_size, tx_size));
    uart_set_line(1, 19200, 8, 'N', 1);
    std::deque<char> expected;
    std::string sent;
    char next = 'a';
    for (int step = 0; step < 300; ++step) {
        switch (rng() % 3) {
            case 0: {  // the caller types a few bytes; a full buffer loses them
                const int n = static_cast<int>(rng() % 12);
                std::string typed;
                for (int i = 0; i < n; ++i) {
                    typed.push_back(next);
                    if (expected.size() < rx_size) expected.push_back(next);
                    next = next == 'z' ? 'a' : static_cast<char>(next + 1);
                }
                line(1).push_input(typed);
                settle();
                break;
            }
            case 1: {  // the door reads a few
                const int n = static_cast<int>(rng() % 12);
                for (int i = 0; i < n; ++i) {
                    const char want = expected.empty() ? '\0' : expected.front();
                    if (!expected.empty()) expected.pop_front();
                    ASSERT_EQ(static_cast<char>(uart_read_char(1)), want) << "step " << step;
                }
                break;
            }
            default: {  // the door sends a few, as the front end does
                const int n = static_cast<int>(rng() % 20);
                for (int i = 0; i < n; ++i) {
                    const char c = static_cast<char>('A' + rng() % 26);
                    uart_write_char_wait(1, static_cast<std::uint8_t>(c));
                    sent.push_back(c);
                }
                uart_drain(1);
                break;
            }
        }
        ASSERT_EQ(uart_rx_ready(1), !expected.empty()) << "step " << step;
        ASSERT_EQ((uart_ports[1].flags & RX_FULL) != 0, expected.size() == rx_size)
            << "step " << step;
        ASSERT_EQ(line(1).output(), sent) << "step " << step;
        ASSERT_TRUE(uart_ports[1].flags & TX_EMPTY);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, UartAgainstReference, ::testing::Range(1u, 13u));

}  // namespace
