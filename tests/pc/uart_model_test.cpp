// The UART model's registers as the kit's driver programs and reads them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lines/line.h"
#include "lines/line_scripted.h"
#include "pc/pic8259.h"
#include "pc/port_io.h"
#include "pc/uart16550.h"
#include "tests/pc/uart_test_clock.h"

namespace {

constexpr std::uint16_t kCom1 = 0x3F8;

class UartModel : public ::testing::Test {
  protected:
    void SetUp() override {
        UartTestClock::install();
        hw_reset();
        uart_model_attach(1, &line);
    }
    void TearDown() override {
        uart_model_attach(1, nullptr);
        uart_model_attach(2, nullptr);
        uart_model_attach(3, nullptr);
        hw_reset();
        UartTestClock::remove();
    }
    // Lets ns pass, then an idle call: the model looks at the line.
    static void pass(long long ns) {
        UartTestClock::advance(ns);
        hw_idle();
    }
    static std::uint8_t reg(int offset) {
        return port_in(static_cast<std::uint16_t>(kCom1 + offset));
    }
    static void set(int offset, std::uint8_t v) {
        port_out(static_cast<std::uint16_t>(kCom1 + offset), v);
    }

    ScriptedLine line;
};

struct Recorder {
    static inline std::vector<std::uint8_t> iirs;
    static inline int entries = 0;
    static inline bool flag_inside = true;
    // Reads IIR and serves the source as far as clearing it, then EOIs.
    static void handler() {
        ++entries;
        flag_inside = cpu_interrupts_enabled();
        for (;;) {
            const std::uint8_t iir = port_in(kCom1 + kUartIir);
            if (iir & 1) break;
            iirs.push_back(iir);
            if (iir == 4) port_in(kCom1 + kUartRbr);
            if (iir == 6) port_in(kCom1 + kUartLsr);
            if (iir == 0) port_in(kCom1 + kUartMsr);
        }
        port_out(0x20, 0x20);
    }
    static void reset() {
        iirs.clear();
        entries = 0;
        flag_inside = true;
    }
};

TEST_F(UartModel, UnmappedAddressReadsFF) {
    EXPECT_EQ(port_in(0x300), 0xFF);
    EXPECT_EQ(port_in(0x2F0), 0xFF);
}

TEST_F(UartModel, DivisorLatchAndLineSettingsReachTheLine) {
    set(kUartLcr, 0x80);
    set(0, 0x03);
    set(1, 0x00);
    EXPECT_EQ(reg(0), 0x03);  // DLL readable while DLAB is set
    set(kUartLcr, 0x1B);      // 8 data bits, even parity, 1 stop bit
    const UartRegisters r = uart_model_registers(1);
    EXPECT_EQ(r.divisor, 3);
    EXPECT_EQ(line.speed(), 38400);
    EXPECT_EQ(line.data_bits(), 8);
    EXPECT_EQ(line.parity(), 'E');
    EXPECT_EQ(line.stop_bits(), 1);
}

TEST_F(UartModel, LineControlTable) {
    struct Row {
        std::uint8_t lcr;
        int data;
        char parity;
        int stop;
    };
    const Row rows[] = {{0x03, 8, 'N', 1}, {0x02, 7, 'N', 1}, {0x0B, 8, 'O', 1}, {0x1A, 7, 'E', 1},
                        {0x2B, 8, 'M', 1}, {0x3B, 8, 'S', 1}, {0x07, 8, 'N', 2}, {0x00, 5, 'N', 1}};
    for (const Row& row : rows) {
        set(kUartLcr, 0x80);
        set(0, 0x0C);
        set(1, 0);
        set(kUartLcr, row.lcr);
        EXPECT_EQ(line.speed(), 9600);
        EXPECT_EQ(line.data_bits(), row.data) << int(row.lcr);
        EXPECT_EQ(line.parity(), row.parity) << int(row.lcr);
        EXPECT_EQ(line.stop_bits(), row.stop) << int(row.lcr);
    }
}

TEST_F(UartModel, ThrGoesToTheLineAndLsrShowsEmpty) {
    set(0, 'A');
    set(0, 'B');
    EXPECT_EQ(line.output(), "AB");
    EXPECT_EQ(reg(kUartLsr) & (kLsrThrEmpty | kLsrTxEmpty), kLsrThrEmpty | kLsrTxEmpty);
}

// A scripted line that says it is a serial device: paced at its own speed.
struct SerialDeviceLine : ScriptedLine {
    bool is_serial_device() const override { return true; }
};

// Each byte is due one character time after the previous one was due: at
// the programmed speed on a serial device, at 115200 bps on any other line
// whatever the divisor (a socket has no line speed).
TEST_F(UartModel, ReceivedBytesComeOneCharacterTimeApart) {
    struct Row {
        bool serial_device;
        std::uint16_t divisor;
        long long char_ns;
    };
    const Row rows[] = {{false, 0, kCharNs115200},       {false, 1, kCharNs115200},
                        {false, 12, kCharNs115200},      {false, 384, kCharNs115200},
                        {true, 1, kCharNs115200},        {true, 12, 12 * kCharNs115200},
                        {true, 384, 384 * kCharNs115200}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.serial_device << " " << row.divisor);
        SerialDeviceLine device;
        ScriptedLine socket;
        ScriptedLine& l = row.serial_device ? device : socket;
        uart_model_attach(1, &l);
        set(kUartLcr, 0x83);
        set(0, static_cast<std::uint8_t>(row.divisor & 0xFF));
        set(1, static_cast<std::uint8_t>(row.divisor >> 8));
        set(kUartLcr, 0x03);
        l.push_input("xyz");
        hw_idle();  // the first byte is due when it arrives
        EXPECT_EQ(reg(kUartLsr) & kLsrDataReady, kLsrDataReady);
        EXPECT_EQ(reg(kUartRbr), 'x');
        EXPECT_EQ(reg(kUartLsr) & kLsrDataReady, 0);  // 'y' waits in the line
        pass(row.char_ns - 1);
        EXPECT_EQ(reg(kUartLsr) & kLsrDataReady, 0);
        pass(1);
        EXPECT_EQ(reg(kUartRbr), 'y');
        // RBR left unread: nothing is lost, the next due byte waits behind it.
        pass(5 * row.char_ns);
        EXPECT_EQ(reg(kUartRbr), 'z');
        EXPECT_EQ(reg(kUartLsr) & kLsrDataReady, 0);
        // A byte arriving after a pause is due at once.
        l.push_input("w");
        hw_idle();
        EXPECT_EQ(reg(kUartRbr), 'w');
        uart_model_attach(1, nullptr);
    }
    uart_model_attach(1, &line);
}

// Due bytes piled up while no one read come one per RBR read, each raising
// the received-data interrupt; bytes not yet due stay in the line.
TEST_F(UartModel, DueBytesComeOnePerRbrRead) {
    line.push_input("abcdef");
    hw_idle();
    UartTestClock::advance(3 * kCharNs115200);
    hw_idle();
    std::string got;
    set(kUartIer, 0x01);
    while (reg(kUartIir) == 4) got.push_back(static_cast<char>(reg(kUartRbr)));
    EXPECT_EQ(got, "abcd");
    EXPECT_TRUE(line.has_buffered_input());
}

// The model looks at the line at each idle call and every few steps.
TEST_F(UartModel, ModemStatusFollowsTheLine) {
    EXPECT_EQ(reg(kUartMsr) & (kMsrDcd | kMsrCts | kMsrDsr), kMsrDcd | kMsrCts | kMsrDsr);
    line.set_cts(false);
    hw_idle();
    EXPECT_EQ(reg(kUartMsr) & (kMsrCts | kMsrDcts), kMsrDcts);
    EXPECT_EQ(reg(kUartMsr) & kMsrDcts, 0);  // the delta clears on reading
    line.set_carrier(false);
    for (int i = 0; i < kUartStepsPerLook; ++i) reg(kUartScr);
    const std::uint8_t msr = reg(kUartMsr);
    EXPECT_EQ(msr & kMsrDcd, 0);
    EXPECT_EQ(msr & kMsrDdcd, kMsrDdcd);
}

TEST_F(UartModel, ScratchAndMcrHoldTheirValues) {
    set(kUartScr, 0x5A);
    set(kUartMcr, 0x0B);
    EXPECT_EQ(reg(kUartScr), 0x5A);
    EXPECT_EQ(reg(kUartMcr), 0x0B);
}

TEST_F(UartModel, IirPriorities) {
    set(kUartIer, 0x0F);
    line.push_input("k");
    line.set_carrier(false);      // modem status change pending too
    hw_idle();                    // let the model move the byte in
    EXPECT_EQ(reg(kUartIir), 4);  // received data over THR empty and modem status
    reg(kUartRbr);
    EXPECT_EQ(reg(kUartIir), 2);  // THR empty, cleared by this read
    EXPECT_EQ(reg(kUartIir), 0);  // modem status, cleared by reading MSR
    reg(kUartMsr);
    EXPECT_EQ(reg(kUartIir), 1);
}

TEST_F(UartModel, ReenablingThrInterruptRearmsIt) {
    set(kUartIer, 0x02);
    EXPECT_EQ(reg(kUartIir), 2);
    EXPECT_EQ(reg(kUartIir), 1);
    set(kUartIer, 0x00);
    set(kUartIer, 0x02);
    EXPECT_EQ(reg(kUartIir), 2);
    set(0, 'z');  // a write to THR re-arms it as well
    EXPECT_EQ(reg(kUartIir), 2);
}

TEST_F(UartModel, FifoEnableShowsInIir) {
    set(kUartIir, 0x01);
    EXPECT_EQ(reg(kUartIir), 0xC1);
}

TEST_F(UartModel, LoopbackEchoesAndMirrorsModemLines) {
    set(kUartMcr, kMcrLoop | kMcrRts | kMcrOut2);
    set(0, 'L');
    EXPECT_EQ(reg(kUartRbr), 'L');
    EXPECT_EQ(line.output(), "");
    EXPECT_EQ(reg(kUartMsr) & 0xF0, kMsrCts | kMsrDcd);
}

TEST_F(UartModel, InterruptDeliveredAtStiOnly) {
    Recorder::reset();
    set_int_vector(0x0C, Recorder::handler);
    pic_set_mask(0, 0xEF);  // IRQ 4 open
    set(kUartIer, 0x01);
    set(kUartMcr, 0x0B);
    cpu_cli();
    line.push_input("a");
    hw_idle();
    EXPECT_EQ(Recorder::entries, 0);
    EXPECT_EQ(pic_state(0).irr & 0x10, 0x10);
    cpu_sti();
    EXPECT_EQ(Recorder::entries, 1);
    EXPECT_FALSE(Recorder::flag_inside);
    EXPECT_TRUE(cpu_interrupts_enabled());
    EXPECT_EQ(Recorder::iirs, std::vector<std::uint8_t>{4});
    EXPECT_EQ(pic_state(0).isr, 0);
}

// At a driver's known base and register every access is a step, IER reads
// included; an access that raises an IRQ line has its interrupt taken right
// after it.
TEST_F(UartModel, KnownRegisterAccessesStepAndDeliverWhatTheyRaise) {
    Recorder::reset();
    set_int_vector(0x0C, Recorder::handler);
    pic_set_mask(0, 0xEF);
    port_out_reg(kCom1, kUartMcr, 0x0B);
    port_out_reg(kCom1, kUartIer, 0x02);  // THR is empty: taken at once
    EXPECT_EQ(Recorder::iirs, std::vector<std::uint8_t>{2});
    port_out_reg(kCom1, kUartIer, 0x01);
    line.push_input("a");
    uart_model_set_clock(UartTestClock::read);  // the next step looks
    port_in_reg(kCom1, kUartIer);
    EXPECT_EQ(Recorder::entries, 2);
    EXPECT_EQ(Recorder::iirs.back(), 4);
    EXPECT_FALSE(line.has_buffered_input());
}

TEST_F(UartModel, OneHandlerCallTakesEveryDueByte) {
    Recorder::reset();
    set_int_vector(0x0C, Recorder::handler);
    pic_set_mask(0, 0xEF);
    set(kUartIer, 0x01);
    set(kUartMcr, 0x0B);
    line.push_input("abcdef");
    hw_idle();
    EXPECT_EQ(Recorder::entries, 1);
    EXPECT_EQ(Recorder::iirs.size(), 1u);
    pass(3 * kCharNs115200);
    EXPECT_EQ(Recorder::entries, 2);
    EXPECT_EQ(Recorder::iirs.size(), 4u);
    pass(2 * kCharNs115200);
    EXPECT_EQ(Recorder::entries, 3);
    EXPECT_EQ(Recorder::iirs.size(), 6u);
    EXPECT_FALSE(line.has_buffered_input());
}

TEST_F(UartModel, Out2GatesTheIrq) {
    Recorder::reset();
    set_int_vector(0x0C, Recorder::handler);
    pic_set_mask(0, 0xEF);
    set(kUartIer, 0x01);
    set(kUartMcr, 0x03);  // DTR and RTS, no OUT2
    line.push_input("a");
    hw_idle();
    EXPECT_EQ(Recorder::entries, 0);
    set(kUartMcr, 0x0B);
    EXPECT_EQ(Recorder::entries, 1);
}

TEST_F(UartModel, MaskedIrqWaitsUntilUnmasked) {
    Recorder::reset();
    set_int_vector(0x0C, Recorder::handler);
    set(kUartIer, 0x01);
    set(kUartMcr, 0x0B);
    line.push_input("a");
    hw_idle();
    EXPECT_EQ(Recorder::entries, 0);
    port_out(0x21, 0xEF);
    EXPECT_EQ(Recorder::entries, 1);
}

TEST_F(UartModel, RequestVanishesWhenTheLineDropsFirst) {
    Recorder::reset();
    set_int_vector(0x0C, Recorder::handler);
    pic_set_mask(0, 0xEF);
    set(kUartIer, 0x01);
    set(kUartMcr, 0x0B);
    cpu_cli();
    line.push_input("a");
    hw_idle();
    reg(kUartRbr);  // served by polling before the CPU took it
    cpu_sti();
    EXPECT_EQ(Recorder::entries, 0);
}

}  // namespace

// A driver that polls its receive ring while it reads or writes one
// register, at the port's base or by address, gets every byte as it falls
// due: every access is a step, so the model looks within kUartStepsPerReceive
// of them and the handler takes what came.
struct RingHandler {
    static inline std::string ring;
    static void handler() {
        while (port_in(kCom1 + kUartIir) == 4) ring.push_back(static_cast<char>(port_in(kCom1)));
        port_out(0x20, 0x20);
    }
};

TEST_F(UartModel, PollingAnyRegisterBringsEveryDueByte) {
    struct Poll {
        unsigned offset;
        bool write;
        std::uint8_t value;  // what a write puts there, harmless to the receiver
    };
    static constexpr Poll kPolls[] = {
        {kUartRbr, true, 'w'},  {kUartIer, false, 0}, {kUartIer, true, 0x01}, {kUartIir, false, 0},
        {kUartIir, true, 0},    {kUartLcr, false, 0}, {kUartLcr, true, 0x03}, {kUartMcr, false, 0},
        {kUartMcr, true, 0x0B}, {kUartLsr, false, 0}, {kUartLsr, true, 0},    {kUartMsr, false, 0},
        {kUartMsr, true, 0},    {kUartScr, false, 0}, {kUartScr, true, 0x55},
    };
    const std::string sent = "every byte that falls due reaches the ring";
    constexpr int kSpinsPerChar = 8;
    const int bound = static_cast<int>(sent.size()) * kSpinsPerChar + 2 * kUartStepsPerReceive;
    for (const bool at_base : {true, false}) {
        for (const Poll& poll : kPolls) {
            SCOPED_TRACE(testing::Message()
                         << "offset " << poll.offset << (poll.write ? " write" : " read")
                         << (at_base ? " at the base" : " by address"));
            hw_reset();
            uart_model_attach(1, &line);
            set_int_vector(0x0C, RingHandler::handler);
            pic_set_mask(0, 0xEF);
            set(kUartLcr, 0x03);
            set(kUartIer, 0x01);
            set(kUartMcr, 0x0B);
            RingHandler::ring.clear();
            line.push_input(sent);
            const auto address = static_cast<std::uint16_t>(kCom1 + poll.offset);
            int spins = 0;
            for (; spins < bound && RingHandler::ring.size() < sent.size(); ++spins) {
                UartTestClock::advance(kCharNs115200 / kSpinsPerChar);
                if (poll.write && at_base) port_out_reg(kCom1, poll.offset, poll.value);
                if (poll.write && !at_base) port_out(address, poll.value);
                if (!poll.write && at_base) port_in_reg(kCom1, poll.offset);
                if (!poll.write && !at_base) port_in(address);
            }
            EXPECT_EQ(RingHandler::ring, sent);
            EXPECT_FALSE(line.has_buffered_input());
            line.take_output();
        }
    }
}
