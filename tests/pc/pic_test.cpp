// The 8259 pair: masks, priorities, end of interrupt, initialisation, cascade.

#include <gtest/gtest.h>

#include <vector>

#include "lines/line.h"
#include "lines/line_scripted.h"
#include "pc/pic8259.h"
#include "pc/port_io.h"
#include "pc/uart16550.h"

namespace {

// Exercises the interrupt controller pair through its ports and through direct model calls, with
// scripted serial lines as interrupt sources in two tests. Those tests attach lines, install
// uart_handler with set_int_vector, program the UARTs with open_uart, then unmask or enable
// interrupts so that the handler runs. The handler takes no arguments, so it reports the ports it
// served through this shared vector, which SetUp empties before each test.
std::vector<int> order;

class Pic : public ::testing::Test {
  protected:
    void SetUp() override {
        hw_reset();
        order.clear();
    }
    void TearDown() override {
        // The attached lines are locals of a test body, so no port may keep pointing at one after
        // the test.
        for (int n = 1; n <= kUartCount; ++n) uart_model_attach(n, nullptr);
        hw_reset();
    }
};

TEST_F(Pic, StartsMaskedWithNothingInService) {
    EXPECT_EQ(port_in(0x21), 0xFF);
    EXPECT_EQ(port_in(0xA1), 0xFF);
    EXPECT_EQ(pic_state(0).isr, 0);
    EXPECT_EQ(pic_pending_irq(), -1);
}

TEST_F(Pic, MaskRegistersReadBack) {
    port_out(0x21, 0xE7);
    port_out(0xA1, 0xFB);
    EXPECT_EQ(port_in(0x21), 0xE7);
    EXPECT_EQ(port_in(0xA1), 0xFB);
}

// Acknowledging IRQ 3 yields vector 0x08 + 3 = 0x0B and sets ISR bit 3, 0x08. Interrupts stay off
// so that the test, not the CPU, does the acknowledging.
TEST_F(Pic, PriorityAndNonSpecificEoi) {
    pic_set_mask(0, 0x00);
    cpu_cli();
    pic_set_irq_line(4, true);
    pic_set_irq_line(3, true);
    EXPECT_EQ(pic_pending_irq(), 3);
    EXPECT_EQ(pic_acknowledge(3), 0x0B);
    EXPECT_EQ(pic_pending_irq(), -1);  // IRQ 4 waits behind IRQ 3 in service
    port_out(0x20, 0x0B);              // OCW3: read ISR
    EXPECT_EQ(port_in(0x20), 0x08);
    port_out(0x20, 0x20);
    // The ISR selection from the earlier OCW3 still holds, so this read needs no new command.
    EXPECT_EQ(port_in(0x20), 0x00);
    EXPECT_EQ(pic_pending_irq(), 4);
    port_out(0x20, 0x0A);  // OCW3: read IRR
    EXPECT_EQ(port_in(0x20), 0x10);
    cpu_sti();
}

TEST_F(Pic, SpecificEoiClearsOnlyItsBit) {
    pic_set_mask(0, 0x00);
    pic_set_irq_line(3, true);
    pic_set_irq_line(5, true);
    pic_acknowledge(3);
    pic_acknowledge(5);
    // 0x65 is the specific EOI command 0x60 plus level 5; bit 3 (0x08) stays in service.
    port_out(0x20, 0x65);
    EXPECT_EQ(pic_state(0).isr, 0x08);
}

TEST_F(Pic, InitialisationWordsAreTakenOffTheMaskPort) {
    port_out(0x20, 0x11);  // ICW1 with ICW4
    port_out(0x21, 0x08);  // ICW2
    port_out(0x21, 0x04);  // ICW3
    port_out(0x21, 0x01);  // ICW4
    EXPECT_EQ(port_in(0x21), 0x00);
    port_out(0x21, 0xB8);
    EXPECT_EQ(port_in(0x21), 0xB8);
}

// Rescans from port 1 after each byte and ends only when neither port has an interrupt pending,
// because a request line left high would raise no new edge.
void uart_handler() {
    // Scan COM1 and COM3, port 1 first, as the kit's driver does.
    for (;;) {
        bool served = false;
        for (int n : {1, 3}) {
            const std::uint16_t base = uart_model_base(n);
            const std::uint8_t iir = port_in(static_cast<std::uint16_t>(base + kUartIir));
            // Bit 0 set in IIR means that this port has nothing pending.
            if (iir & 1) continue;
            order.push_back(n);
            port_in(base);
            served = true;
            break;
        }
        if (!served) break;
    }
    // The slave gets an EOI only if it has something in service, so one handler suits both IRQ 4
    // and IRQ 10.
    if (pic_state(1).isr) port_out(0xA0, 0x20);
    port_out(0x20, 0x20);
}

void open_uart(int n) {
    const std::uint16_t base = uart_model_base(n);
    port_out(static_cast<std::uint16_t>(base + kUartIer), 0x01);
    // 0x0B sets DTR, RTS and OUT2; without OUT2 the UART's interrupt doesn't reach the controller.
    port_out(static_cast<std::uint16_t>(base + kUartMcr), 0x0B);
}

TEST_F(Pic, TwoUartsOnIrq4ServedPortOneFirst) {
    ScriptedLine one, three;
    uart_model_attach(1, &one);
    uart_model_attach(3, &three);
    set_int_vector(0x0C, uart_handler);
    open_uart(1);
    open_uart(3);
    cpu_cli();
    // Port 3 gets its byte first, so the expected order comes from the handler's scan, not from
    // arrival.
    three.push_input("c");
    one.push_input("a");
    hw_idle();  // the model looks at both lines; interrupts are still off
    port_out(0x21, 0xEF);
    cpu_sti();
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    EXPECT_EQ(pic_state(0).isr, 0);
}

TEST_F(Pic, Irq10ThroughVector72hWithTheCascade) {
    ScriptedLine one, three;
    uart_model_attach(1, &one);
    uart_model_attach(3, &three);
    uart_model_set_irq(1, 10);
    set_int_vector(0x72, uart_handler);
    open_uart(1);
    one.push_input("a");
    port_out(0xA1, 0xFB);  // slave's IRQ 10 open, cascade still masked
    hw_idle();
    EXPECT_TRUE(order.empty());
    // Clearing mask bit 2 opens the cascade, and this write alone lets the waiting IRQ 10 through,
    // at vector 0x70 + 2.
    port_out(0x21, 0xFB);  // cascade line open
    EXPECT_EQ(order, std::vector<int>{1});
    EXPECT_EQ(pic_state(0).isr, 0);
    EXPECT_EQ(pic_state(1).isr, 0);
}

TEST_F(Pic, SlaveInServiceBlocksUntilBothAcknowledged) {
    cpu_cli();  // the CPU takes nothing by itself here
    pic_set_mask(0, 0xFB);
    pic_set_mask(1, 0xFB);
    pic_set_irq_line(10, true);
    EXPECT_EQ(pic_pending_irq(), 10);
    EXPECT_EQ(pic_acknowledge(10), 0x72);
    EXPECT_EQ(pic_state(0).isr, 0x04);
    EXPECT_EQ(pic_state(1).isr, 0x04);
    // Dropping and raising the line makes a fresh edge, hence a second request while the first is
    // in service.
    pic_set_irq_line(10, false);
    pic_set_irq_line(10, true);
    EXPECT_EQ(pic_pending_irq(), -1);
    port_out(0xA0, 0x20);
    EXPECT_EQ(pic_pending_irq(), -1);  // the master still has the cascade in service
    port_out(0x20, 0x20);
    EXPECT_EQ(pic_pending_irq(), 10);
    cpu_sti();  // now it is taken, by the BIOS's default handler
    EXPECT_EQ(pic_pending_irq(), -1);
    EXPECT_EQ(pic_state(0).isr | pic_state(1).isr, 0);
}

TEST_F(Pic, DefaultVectorsAcknowledge) {
    const InterruptHandler h = get_int_vector(0x0C);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(get_int_vector(0x72), h);
    EXPECT_EQ(get_int_vector(0x21), nullptr);
    pic_set_mask(0, 0xEF);
    pic_set_irq_line(4, true);
    hw_service();
    EXPECT_EQ(pic_state(0).isr, 0);
}

}  // namespace
