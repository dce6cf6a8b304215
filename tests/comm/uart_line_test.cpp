// The kit's UART driver: line settings, open and close, at register level.

#include "uart_fixture.h"

namespace {

// Checks how line settings become UART register values and how opening and closing a port changes
// the chip, the interrupt controllers and the vector table. Two table tests call the pure
// conversions; the others run on the fixture's modelled hardware and read the registers, masks and
// vectors back. A port has to be open before uart_set_line has an effect, and a changed irq in
// uart_ports has to be in place before uart_open.
TEST(UartDivisor, SpeedsHeldTo300Through115200AndRounded) {
    const struct {
        std::int32_t speed;
        // The divisor is 115200 over the speed, rounded to nearest: 16800 gives 6.86 and so 7,
        // 76800 gives 1.5 and so 2, where cutting would give 6 and 1. Zero, negative and 110 are
        // held to 300 (384), and 230400 to 115200 (1).
        std::uint16_t divisor;
    } cases[] = {
        {0, 384},   {-5, 384},  {110, 384}, {300, 384}, {2400, 48},  {9600, 12},
        {16800, 7}, {38400, 3}, {57600, 2}, {76800, 2}, {115200, 1}, {230400, 1},
        {14400, 8}, {28800, 4}, {33600, 3}, {1200, 96},
    };
    for (const auto& c : cases) EXPECT_EQ(uart_divisor(c.speed), c.divisor) << c.speed;
}

TEST(UartLineControl, ParityStopAndDataBits) {
    const struct {
        std::uint8_t data;
        char parity;
        std::uint8_t stop;
        // Bits 0-1 hold the data bits less five, 0x04 a second stop bit, 0x08 parity on, 0x10 even
        // and 0x20 stick parity. So 7, 'e', 2 is 0x02 + 0x18 + 0x04 = 0x1E. A value out of range
        // falls back on its own to 8 bits, no parity or one stop bit.
        std::uint8_t lcr;
    } cases[] = {
        {8, 'N', 1, 0x03}, {8, 'n', 1, 0x03}, {8, 'E', 1, 0x1B}, {8, 'e', 1, 0x1B},
        {8, 'O', 1, 0x0B}, {8, 'o', 1, 0x0B}, {8, 'M', 1, 0x2B}, {8, 'm', 1, 0x2B},
        {8, 'S', 1, 0x3B}, {8, 's', 1, 0x3B}, {8, 'X', 1, 0x03}, {7, 'N', 1, 0x02},
        {5, 'N', 1, 0x00}, {6, 'N', 1, 0x01}, {9, 'N', 1, 0x03}, {4, 'N', 1, 0x03},
        {8, 'N', 2, 0x07}, {8, 'N', 3, 0x03}, {8, 'N', 0, 0x03}, {7, 'e', 2, 0x1E},
    };
    for (const auto& c : cases) {
        // The int casts make a failure print numbers; a uint8_t would stream as a character.
        EXPECT_EQ(uart_line_control(c.data, c.parity, c.stop), c.lcr)
            << int{c.data} << c.parity << int{c.stop};
    }
}

TEST_F(UartTest, SetLineProgramsDivisorAndLineControl) {
    ASSERT_TRUE(uart_open(1, 2048, 2048));
    const struct {
        std::int32_t speed;
        std::uint16_t divisor;
    } cases[] = {{0, 384}, {38400, 3}, {57600, 2}, {76800, 2}, {230400, 1}};
    for (const auto& c : cases) {
        uart_set_line(1, c.speed, 7, 'e', 2);
        const UartRegisters r = uart_model_registers(1);
        EXPECT_EQ(r.divisor, c.divisor) << c.speed;
        // With DLAB left set, the first two port addresses would still reach the divisor instead
        // of the data and interrupt enable registers.
        EXPECT_EQ(r.lcr, 0x1E) << c.speed;  // DLAB cleared again
        // DTR, RTS and OUT2; on a PC the UART's interrupt reaches the controller only with OUT2
        // on.
        EXPECT_EQ(r.mcr, 0x0B);
        // The line runs at the speed the divisor gives, not the one asked for: 76800 becomes
        // 115200 / 2 = 57600.
        EXPECT_EQ(line(1).speed(), 115200 / c.divisor);
        EXPECT_EQ(line(1).data_bits(), 7);
        EXPECT_EQ(line(1).parity(), 'E');
        EXPECT_EQ(line(1).stop_bits(), 2);
    }
}

TEST_F(UartTest, SetLineOnAClosedOrInvalidPortDoesNothing) {
    uart_set_line(2, 9600, 8, 'N', 1);
    uart_set_line(0, 9600, 8, 'N', 1);
    uart_set_line(5, 9600, 8, 'N', 1);
    // Still the power-on zeros, so the call for the valid but closed port 2 wrote nothing.
    EXPECT_EQ(uart_model_registers(2).divisor, 0);
    EXPECT_EQ(uart_model_registers(2).lcr, 0);
}

TEST_F(UartTest, OpenProgramsTheUartAndTheMaster) {
    ASSERT_TRUE(uart_open(1, 2048, 2048));
    const UartRegisters r = uart_model_registers(1);
    // Receive, line status and modem status interrupts are on; the transmit bit, 0x02, stays off
    // while there is nothing to send.
    EXPECT_EQ(r.ier, 0x0D);
    EXPECT_EQ(r.mcr, 0x0B);
    // A clear mask bit lets the IRQ through. COM1 is on IRQ 4, hence bit 0x10 here and vector 8 +
    // 4 = 0x0C below.
    EXPECT_EQ(master_mask() & 0x10, 0);
    EXPECT_EQ(slave_mask(), 0xFF);
    EXPECT_EQ(get_int_vector(0x0C), uart_interrupt_handler);
    // Saved vectors are indexed by IRQ number, not by port or vector.
    EXPECT_EQ(uart_saved_vectors[4], bios_default_irq_handler);
    EXPECT_EQ(uart_ports[1].rx_buffer.size(), 2048u);
    EXPECT_EQ(uart_ports[1].tx_buffer.size(), 2048u);
    EXPECT_FALSE(uart_on_slave);
    EXPECT_FALSE(uart_slave_hooked);
}

TEST_F(UartTest, OpenRefusesBadPortsAndASecondOpen) {
    // Set by hand to show that even a refused open clears both flags first.
    uart_on_slave = true;
    uart_slave_hooked = true;
    EXPECT_FALSE(uart_open(0, 16, 16));
    EXPECT_FALSE(uart_on_slave);
    EXPECT_FALSE(uart_slave_hooked);
    EXPECT_FALSE(uart_open(5, 16, 16));
    ASSERT_TRUE(uart_open(2, 16, 16));
    EXPECT_FALSE(uart_open(2, 16, 16));
}

TEST_F(UartTest, CloseRestoresIerMaskAndVectorButKeepsDtrAndRts) {
    port_out(0x3F8 + 1, 0x05);  // what another program left in IER
    ASSERT_TRUE(uart_open(1, 2048, 2048));
    uart_set_line(1, 38400, 8, 'N', 1);
    uart_close(1);
    const UartRegisters r = uart_model_registers(1);
    EXPECT_EQ(r.ier, 0x05);
    // DTR and RTS stay up because many modems hang up when DTR drops, and the caller should
    // outlast the close.
    EXPECT_EQ(r.mcr & 0x03, 0x03);
    EXPECT_EQ(master_mask() & 0x10, 0x10);
    EXPECT_EQ(get_int_vector(0x0C), bios_default_irq_handler);
    EXPECT_FALSE(uart_ports[1].is_open);
    EXPECT_TRUE(uart_ports[1].rx_buffer.empty());
}

// Bytes left unsent (the handler never ran: wrong IRQ) must not survive the
// close: the next open keeps indices until the line is set, and indices from
// the larger ring would have the handler chase them round the smaller one.
TEST_F(UartTest, ClosedWithBytesUnsentReopensEmptyWithSmallerRings) {
    auto& fading = install(1, std::make_unique<FadingLine>());
    // The modelled UART still raises IRQ 4, so nothing empties the transmit ring and all 11 bytes
    // stay queued.
    uart_ports[1].irq = 5;
    ASSERT_TRUE(uart_open(1, 64, 64));
    uart_set_line(1, 9600, 8, 'N', 1);
    for (char c : std::string("stale bytes")) uart_write_char_wait(1, static_cast<std::uint8_t>(c));
    EXPECT_EQ(uart_ports[1].tx_in, 11);
    uart_close(1);
    const UartPort& p = uart_ports[1];
    EXPECT_EQ(p.rx_in + p.rx_out + p.tx_in + p.tx_out, 0);
    EXPECT_EQ(p.flags, RX_EMPTY | TX_EMPTY);
    // Back to the IRQ the UART really uses, before the open that hooks it.
    uart_ports[1].irq = 4;
    // A leftover index of 11 would lie outside this ring of 4.
    ASSERT_TRUE(uart_open(1, 4, 4));  // no uart_set_line: the open alone
    uart_write_char_wait(1, 'n');
    fading.arm(1000);  // a drain the handler never ends still stops
    uart_drain(1);
    EXPECT_EQ(fading.take_output(), "n");
    EXPECT_TRUE(uart_ports[1].flags & TX_EMPTY);
}

TEST_F(UartTest, CloseLeavesASharedIrqHookedUntilTheLastPortCloses) {
    ASSERT_TRUE(uart_open(1, 64, 64));
    ASSERT_TRUE(uart_open(3, 64, 64));  // COM3 shares IRQ 4
    uart_close(1);
    // Masking IRQ 4 now would silence COM3, which is still open.
    EXPECT_EQ(master_mask() & 0x10, 0);
    EXPECT_EQ(get_int_vector(0x0C), uart_interrupt_handler);
    uart_close(3);
    EXPECT_EQ(master_mask() & 0x10, 0x10);
    // The vector found before the first open comes back, not the handler.
    EXPECT_EQ(get_int_vector(0x0C), bios_default_irq_handler);
}

TEST_F(UartTest, IrqTenGoesThroughVector72hAndTheCascade) {
    // The model's IRQ is the one the chip raises, the driver's the one it hooks; both must be 10
    // for the handler to run.
    uart_model_set_irq(2, 10);
    uart_ports[2].irq = 10;
    ASSERT_TRUE(uart_open(2, 2048, 2048));
    EXPECT_TRUE(uart_on_slave);
    EXPECT_TRUE(uart_slave_hooked);
    EXPECT_EQ(get_int_vector(0x72), uart_interrupt_handler);
    EXPECT_EQ(master_mask() & 0x04, 0);
    // IRQ 10 is input 2 of the slave, so its mask bit is 0x04 and its vector 0x70 + 2. The slave
    // reports through the master's own input 2, which is why the master's bit 0x04 must be clear
    // too.
    EXPECT_EQ(slave_mask() & 0x04, 0);
    uart_set_line(2, 19200, 8, 'N', 1);
    for (char c : std::string("ab")) {
        // One byte per settle, so the second needs an interrupt of its own; a missing acknowledge
        // would hold it back.
        line(2).push_input(std::string(1, c));
        settle();
        // Both controllers were acknowledged, so the next byte comes too.
        EXPECT_EQ(pic_state(0).isr, 0);
        EXPECT_EQ(pic_state(1).isr, 0);
    }
    EXPECT_EQ(uart_read_char(2), 'a');
    EXPECT_EQ(uart_read_char(2), 'b');
    uart_close(2);
    EXPECT_EQ(slave_mask() & 0x04, 0x04);
    EXPECT_EQ(master_mask() & 0x04, 0);  // the cascade stays open
    EXPECT_EQ(get_int_vector(0x72), bios_default_irq_handler);
}

TEST_F(UartTest, IrqOutsideZeroToFifteenTouchesNoControllerOrVector) {
    for (int irq_value : {16, 23, 200, 255}) {
        const auto irq = static_cast<std::uint8_t>(irq_value);
        uart_ports[1].irq = irq;
        // The open still succeeds; only the controller and vector work is left out.
        ASSERT_TRUE(uart_open(1, 16, 16)) << int{irq};
        EXPECT_FALSE(uart_on_slave);
        EXPECT_EQ(master_mask(), 0xFF);
        EXPECT_EQ(slave_mask(), 0xFF);
        uart_close(1);
        EXPECT_EQ(master_mask(), 0xFF);
        EXPECT_EQ(slave_mask(), 0xFF);
    }
    // An int counter, since a uint8_t would wrap at 255 and never end the loop.
    for (int v = 0; v < 256; ++v) {
        EXPECT_NE(get_int_vector(static_cast<std::uint8_t>(v)), uart_interrupt_handler) << v;
    }
}

TEST_F(UartTest, LineTestsReadTheModemAndLineStatus) {
    EXPECT_FALSE(uart_cts_low(1));
    EXPECT_TRUE(uart_carrier(1));
    EXPECT_FALSE(uart_thr_busy(1));
    line(1).set_cts(false);
    // Lets the model take in the changed line before the status is read.
    hw_idle();
    EXPECT_TRUE(uart_cts_low(1));
    line(1).set_carrier(false);
    hw_idle();
    EXPECT_FALSE(uart_carrier(1));
    EXPECT_FALSE(uart_carrier(0));
    // For a port out of range both tests answer false: no carrier, but no low CTS either.
    EXPECT_FALSE(uart_cts_low(7));
}

}  // namespace
