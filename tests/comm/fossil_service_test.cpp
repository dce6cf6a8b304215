// This system's FOSSIL stand-in over scripted lines, called directly and
// through the kit's FOSSIL routines and front end.

#include <gtest/gtest.h>

#include "doorkit/comm/com.h"
#include "doorkit/comm/fossil.h"
#include "lines/line_scripted.h"
#include "pc/fossil_service.h"
#include "scripted_port.h"

namespace {

RealModeRegs call(std::uint8_t function, std::uint16_t port, std::uint8_t al = 0) {
    RealModeRegs r;
    r.set_ax(function, al);
    r.dx = port;
    fossil_service_int14(r);
    return r;
}

// Words lie low byte first: the bytes 0x00, 0x08 read as 0x0800, which is 2048.
std::uint16_t word_at(FarPtr p, std::uint16_t at) {
    return static_cast<std::uint16_t>(realmode_peek(p, at) |
                                      (realmode_peek(p, static_cast<std::uint16_t>(at + 1)) << 8));
}

class FossilServiceTest : public ::testing::Test {
  protected:
    void SetUp() override { fossil_service_reset(); }
    void TearDown() override {
        com_select_internal();
        com_xfossil = false;
        fossil_is_bnu = false;
    }
    ScriptedPort com1_{1};
    ScriptedPort com2_{2};
};

TEST_F(FossilServiceTest, InitialiseAnswersTheSignatureOnAServedPort) {
    const RealModeRegs r = call(0x04, 1);
    EXPECT_EQ(r.ax, 0x1954);
    EXPECT_EQ(r.bl(), 0x1B);  // highest function served
    EXPECT_NE(call(0x04, 8).ax, 0x1954);
    EXPECT_NE(call(0x04, 0xFFFF).ax, 0x1954);
}

TEST_F(FossilServiceTest, InformationRecordWithItsIdentification) {
    const FarPtr buffer = realmode_alloc(32);
    // The 0xEE fill marks bytes the service has not touched, so a write past the requested length
    // shows up.
    for (std::uint16_t i = 0; i < 32; ++i) realmode_poke(buffer, i, 0xEE);
    RealModeRegs r;
    r.set_ah(0x1B);
    r.cx = 19;
    r.es = buffer.segment;
    r.di = buffer.offset;
    fossil_service_int14(r);
    EXPECT_EQ(r.ax, 19);
    EXPECT_EQ(word_at(buffer, 0), 19);
    EXPECT_EQ(realmode_peek(buffer, 2), 5);
    // The record stores the far pointer offset first, at 4, then the segment, at 6, while FarPtr
    // takes the segment first.
    const FarPtr ident{word_at(buffer, 6), word_at(buffer, 4)};
    EXPECT_EQ(realmode_read_text(ident, 200), kFossilServiceIdent);
    EXPECT_EQ(word_at(buffer, 8), 2048);
    EXPECT_EQ(word_at(buffer, 14), 2048);
    EXPECT_EQ(realmode_peek(buffer, 19), 0xEE);  // nothing past the record

    // A caller asking for fewer bytes gets only those.
    for (std::uint16_t i = 0; i < 32; ++i) realmode_poke(buffer, i, 0xEE);
    // The function number has to be loaded again because the first call returned its count in AX;
    // ES and DI still hold the buffer's address.
    r.set_ah(0x1B);
    r.cx = 4;
    fossil_service_int14(r);
    EXPECT_EQ(r.ax, 4);
    EXPECT_EQ(realmode_peek(buffer, 4), 0xEE);
}

TEST_F(FossilServiceTest, KitReadsTheStandInsIdentificationAndFindsNoBnu) {
    CountedString<255> ident;
    com_select_fossil(ident);
    EXPECT_EQ(ident.str(), kFossilServiceIdent);
    EXPECT_LE(ident.size(), 62u);
    EXPECT_FALSE(fossil_is_bnu);
}

TEST_F(FossilServiceTest, StatusBits) {
    ScriptedLine& line = com2_.line();
    // 0x6088 splits into AH 0x60, which is 0x20 for room plus 0x40 for an empty send buffer, and
    // AL 0x88, which is 0x80 for carrier plus 0x08.
    EXPECT_EQ(call(0x03, 1).ax, 0x6088);  // room, empty; carrier, bit 3
    line.push_input("k");
    EXPECT_EQ(call(0x03, 1).ah() & 0x01, 0x01);
    line.set_carrier(false);
    EXPECT_EQ(call(0x03, 1).al() & 0x80, 0);
    line.set_cts(false);
    EXPECT_EQ(call(0x03, 1).ah() & 0x20, 0);
}

TEST_F(FossilServiceTest, TransmitReceiveAndPurge) {
    ScriptedLine& line = com1_.line();
    call(0x01, 0, 'h');
    call(0x01, 0, 0xFF);
    EXPECT_EQ(line.output(), "h\xFF");
    line.push_input("ab");
    RealModeRegs r = call(0x02, 0);
    EXPECT_EQ(r.ax, 'a');
    // The purge has to discard the 'b' still waiting, or the status and the receive below would
    // see it.
    call(0x0A, 0);
    EXPECT_EQ(call(0x03, 0).ah() & 0x01, 0);
    // Nothing will ever arrive on a line without a descriptor: a time-out.
    r = call(0x02, 0);
    EXPECT_EQ(r.ah() & 0x80, 0x80);
}

TEST_F(FossilServiceTest, SetSpeedProgramsTheLine) {
    ScriptedLine& line = com1_.line();
    // AL packs the whole setting: bits 7-5 select the speed, 4-3 the parity, bit 2 the stop bits,
    // and bits 1-0 hold the data bits less 5. So 0x7F, or 011 11 1 11, gives 600, even parity, two
    // stop bits and 3 + 5 = 8 data bits.
    const struct {
        std::uint8_t al;
        std::int32_t speed;
        int data;
        char parity;
        int stop;
    } cases[] = {
        {0x23, 38400, 8, 'N', 1}, {0x03, 19200, 8, 'N', 1}, {0xE3, 9600, 8, 'N', 1},
        {0x43, 300, 8, 'N', 1},   {0xA2, 2400, 7, 'N', 1},  {0x7F, 600, 8, 'E', 2},
        {0x88, 1200, 5, 'O', 1},
    };
    for (const auto& c : cases) {
        call(0x00, 0, c.al);
        EXPECT_EQ(line.speed(), c.speed) << int{c.al};
        EXPECT_EQ(line.data_bits(), c.data) << int{c.al};
        EXPECT_EQ(line.parity(), c.parity) << int{c.al};
        EXPECT_EQ(line.stop_bits(), c.stop) << int{c.al};
    }
}

TEST_F(FossilServiceTest, WholeRunThroughTheFrontEnd) {
    ScriptedLine& line = com2_.line();
    CountedString<255> ident;
    com_select_fossil(ident);
    com_open(2);
    ASSERT_TRUE(com_open_ok);
    com_set_speed(38400);
    EXPECT_EQ(line.speed(), 38400);
    for (char c : std::string("Hello")) com_send(static_cast<std::uint8_t>(c));
    line.push_input("y");
    EXPECT_TRUE(com_char_ready());
    EXPECT_EQ(com_receive(), 'y');
    EXPECT_FALSE(com_char_ready());
    // With the 'y' already taken, the front end answers 0 for no input, the same value a received
    // zero byte would have, so com_char_ready is what tells them apart.
    EXPECT_EQ(com_receive(), 0);
    EXPECT_TRUE(com_carrier());
    com_drain();
    com_close(2);
    EXPECT_EQ(line.output(), "Hello");
    line.set_carrier(false);
    EXPECT_FALSE(com_carrier());
}

TEST_F(FossilServiceTest, PortWithoutALineFailsTheOpen) {
    CountedString<255> ident;
    com_select_fossil(ident);
    // The fixture puts lines on ports 1 and 2 only, so this open must report failure through
    // com_open_ok.
    com_open(9);
    EXPECT_FALSE(com_open_ok);
}

}  // namespace
