// The kit's UART driver: the ring buffers, the interrupt handler and the
// front end's pacing, over scripted lines.

#include <string>
#include <vector>

#include "lines/line_scripted.h"
#include "uart_fixture.h"

namespace {

std::string bytes_of(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('A' + i % 26));
    return s;
}

TEST_F(UartTest, ReceiveBufferHoldsItsFullSizeAndLosesTheNext) {
    ASSERT_TRUE(uart_open(1, 2048, 2048));
    uart_set_line(1, 38400, 8, 'N', 1);
    const std::string sent = bytes_of(2048) + "!";
    line(1).push_input(sent);
    settle();
    EXPECT_TRUE(uart_ports[1].flags & RX_FULL);
    EXPECT_TRUE(uart_rx_ready(1));  // a full buffer still counts as holding bytes
    EXPECT_EQ(uart_read_char(1), 'A');
    line(1).push_input("#");  // after one read there is room again
    settle();
    std::string got;
    while (uart_rx_ready(1)) got.push_back(static_cast<char>(uart_read_char(1)));
    EXPECT_EQ(got, sent.substr(1, 2047) + "#");
    EXPECT_EQ(uart_read_char(1), 0);
    EXPECT_TRUE(uart_ports[1].flags & RX_EMPTY);
}

// A burst far larger than the buffer arrives at once. The UART hands it over
// a byte per character time, so a door that reads every millisecond keeps
// every byte; one that reads nothing until the burst is over keeps what its
// buffer holds and loses the rest.
TEST_F(UartTest, BurstIsKeptWhileTheDoorReadsAndCutAtTheBufferWhenItDoesNot) {
    for (const bool reading : {true, false}) {
        SCOPED_TRACE(reading ? "reading" : "not reading");
        ASSERT_TRUE(uart_open(1, 2048, 2048));
        uart_set_line(1, 38400, 8, 'N', 1);
        const std::string sent = bytes_of(20000);
        line(1).push_input(sent);
        std::string got;
        for (int ms = 0; ms < 2000; ++ms) {  // the burst takes 1.74 s at 115200 bps
            UartTestClock::advance(1000000);
            hw_idle();
            while (reading && uart_rx_ready(1)) got.push_back(static_cast<char>(uart_read_char(1)));
        }
        EXPECT_FALSE(line(1).has_buffered_input());
        while (uart_rx_ready(1)) got.push_back(static_cast<char>(uart_read_char(1)));
        EXPECT_EQ(got, reading ? sent : sent.substr(0, 2048));
        uart_close(1);
    }
}

TEST_F(UartTest, SmallBufferWrapsAroundItsEnd) {
    ASSERT_TRUE(uart_open(4, 3, 3));
    uart_set_line(4, 9600, 8, 'N', 1);
    std::string got;
    for (const char* chunk : {"ab", "cd", "efg", "h"}) {
        line(4).push_input(chunk);
        settle();
        while (uart_rx_ready(4)) got.push_back(static_cast<char>(uart_read_char(4)));
    }
    EXPECT_EQ(got, "abcdefgh");
}

TEST_F(UartTest, TransmitGoesOutThroughTheHandlerAndDrainEnds) {
    ASSERT_TRUE(uart_open(1, 2048, 2048));
    uart_set_line(1, 38400, 8, 'N', 1);
    for (char c : std::string("Hi\xFF\r\n")) uart_write_char_wait(1, static_cast<std::uint8_t>(c));
    uart_drain(1);
    EXPECT_EQ(line(1).output(), "Hi\xFF\r\n");
    EXPECT_TRUE(uart_ports[1].flags & TX_EMPTY);
    EXPECT_EQ(uart_model_registers(1).ier & 0x02, 0);  // transmit interrupt off again
}

TEST_F(UartTest, HandlerServesPortOneFirstWhenTwoShareAnIrq) {
    // Each line notes, when it hands the UART a byte with interrupts off
    // (inside the handler), which port it is.
    static std::vector<int> order;
    order.clear();
    struct NotingLine : ScriptedLine {
        explicit NotingLine(int n) : n_(n) {}
        std::size_t read(std::uint8_t* buf, std::size_t n) override {
            const std::size_t got = ScriptedLine::read(buf, n);
            if (got > 0 && !cpu_interrupts_enabled()) order.push_back(n_);
            return got;
        }
        int n_;
    };
    auto& com1 = install(1, std::make_unique<NotingLine>(1));
    auto& com3 = install(3, std::make_unique<NotingLine>(3));
    ASSERT_TRUE(uart_open(3, 64, 64));
    ASSERT_TRUE(uart_open(1, 64, 64));
    uart_set_line(3, 9600, 8, 'N', 1);
    uart_set_line(1, 9600, 8, 'N', 1);
    com3.push_input("xyz");
    com1.push_input("abc");
    settle();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), 1);
    std::string got1, got3;
    while (uart_rx_ready(1)) got1.push_back(static_cast<char>(uart_read_char(1)));
    while (uart_rx_ready(3)) got3.push_back(static_cast<char>(uart_read_char(3)));
    EXPECT_EQ(got1, "abc");
    EXPECT_EQ(got3, "xyz");
}

TEST_F(UartTest, FifoInterruptIdentifiersAreNotServedAndDoNotHang) {
    ASSERT_TRUE(uart_open(1, 64, 64));
    uart_set_line(1, 9600, 8, 'N', 1);
    port_out(0x3F8 + 2, 0x01);  // another program switched the FIFOs on
    line(1).push_input("q");
    settle();
    EXPECT_FALSE(uart_rx_ready(1));
    EXPECT_EQ(pic_state(0).isr, 0);  // the handler still acknowledged
}

TEST_F(UartTest, WaitsEndWhenTheCarrierGoesAndTheHandlerNeverRuns) {
    auto& fading = install(1, std::make_unique<FadingLine>());
    uart_ports[1].irq = 5;  // wrong IRQ: the handler never sees the UART
    ASSERT_TRUE(uart_open(1, 4, 4));
    uart_set_line(1, 9600, 8, 'N', 1);
    for (char c : std::string("wxyz")) uart_write_char_wait(1, static_cast<std::uint8_t>(c));
    EXPECT_TRUE(uart_ports[1].flags & TX_FULL);
    fading.arm(50);
    uart_write_char_wait(1, '!');  // waits for room until the carrier goes
    uart_drain(1);
    EXPECT_EQ(fading.output(), "");
    EXPECT_TRUE(uart_ports[1].flags & TX_FULL);
}

// The stall rule's seconds pass on the real clock.
using UartSlowTest = UartTest;

// The sysop must still be able to end the door while the caller stays on a
// port whose handler never runs: the waits give up on a transmitter that
// takes nothing, and the byte that found no room is dropped.
TEST_F(UartSlowTest, WaitsEndWhileTheCallerStaysAndTheHandlerNeverRuns) {
    uart_ports[1].irq = 5;
    ASSERT_TRUE(uart_open(1, 4, 4));
    uart_set_line(1, 9600, 8, 'N', 1);
    for (char c : std::string("wxyz")) uart_write_char_wait(1, static_cast<std::uint8_t>(c));
    ASSERT_TRUE(uart_ports[1].flags & TX_FULL);
    const std::uint16_t tx_in = uart_ports[1].tx_in;
    uart_write_char_wait(1, '!');
    uart_write_char_wait(1, '?');  // still stalled: no second wait
    uart_drain(1);
    EXPECT_TRUE(line(1).carrier());
    EXPECT_EQ(uart_ports[1].tx_in, tx_in);
    EXPECT_EQ(line(1).output(), "");
}

TEST_F(UartTest, FrontEndOpensWith2048ByteBuffersAnd8N1) {
    com_open(2);
    ASSERT_TRUE(com_open_ok);
    EXPECT_EQ(com_uart_port, 2);
    com_set_speed(57600);
    EXPECT_EQ(uart_ports[2].rx_size, 2048);
    EXPECT_EQ(uart_ports[2].tx_size, 2048);
    EXPECT_EQ(uart_model_registers(2).lcr, 0x03);
    EXPECT_EQ(uart_model_registers(2).divisor, 2);
    for (char c : std::string("door")) com_send(static_cast<std::uint8_t>(c));
    line(2).push_input("k");
    settle();
    EXPECT_TRUE(com_char_ready());
    EXPECT_EQ(com_receive(), 'k');
    EXPECT_FALSE(com_char_ready());
    EXPECT_EQ(com_receive(), 0);
    EXPECT_TRUE(com_carrier());
    com_drain();
    com_close(2);
    EXPECT_EQ(line(2).output(), "door");
    EXPECT_FALSE(uart_ports[2].is_open);
}

TEST_F(UartTest, FrontEndOpenClosesEveryOpenPortFirst) {
    ASSERT_TRUE(uart_open(3, 16, 16));
    com_open(1);
    EXPECT_TRUE(com_open_ok);
    EXPECT_FALSE(uart_ports[3].is_open);
    com_open(5);
    EXPECT_FALSE(com_open_ok);
    EXPECT_FALSE(uart_ports[1].is_open);
}

TEST_F(UartTest, CarrierDroppingWhileSendWaitsForCtsDropsTheByte) {
    auto& fading = install(1, std::make_unique<FadingLine>());
    com_open(1);
    ASSERT_TRUE(com_open_ok);
    com_set_speed(38400);
    fading.set_cts(false);
    hw_idle();
    fading.arm(40);
    com_send('X');
    EXPECT_LT(fading.looks_left(), 30);  // it did wait, looking at the carrier
    EXPECT_TRUE(uart_ports[1].flags & TX_EMPTY);
    EXPECT_EQ(fading.output(), "");
}

TEST_F(UartTest, SendWaitsForCtsAndThenQueues) {
    // CTS comes back after a few looks: the byte goes out once it does.
    struct LateCts : ScriptedLine {
        bool clear_to_send() const override { return ++looks_ > 10; }
        mutable int looks_ = 0;
    };
    auto& late = install(1, std::make_unique<LateCts>());
    com_open(1);
    ASSERT_TRUE(com_open_ok);
    com_set_speed(38400);
    com_send('Y');
    com_drain();
    EXPECT_EQ(late.output(), "Y");
}

}  // namespace
