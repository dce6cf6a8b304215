// This system's DigiDriver stand-in over scripted lines, called directly and
// through the kit's DigiDriver routines and front end.

#include <gtest/gtest.h>

#include "doorkit/comm/com.h"
#include "doorkit/comm/digi.h"
#include "lines/line_scripted.h"
#include "pc/digi_service.h"
#include "scripted_port.h"

namespace {

RealModeRegs call(std::uint8_t function, std::uint16_t port, std::uint8_t al = 0) {
    RealModeRegs r;
    r.set_ax(function, al);
    r.dx = port;
    digi_service_int14(r);
    return r;
}

class DigiServiceTest : public ::testing::Test {
  protected:
    // The driver choice outlives a test, so it is put back here; otherwise the Digi routines would
    // stay selected for the next one.
    void TearDown() override { com_select_internal(); }
    ScriptedPort com1_{1};
};

TEST_F(DigiServiceTest, NamesItselfAStandInWithoutABoard) {
    EXPECT_EQ(digi_version_text(), "Stand-in Version[1] : 1");
    const RealModeRegs name = call(0x06, 0, 0xFF);
    EXPECT_EQ(realmode_read_text({name.es, name.bx}, 100), kDigiServiceName);
    EXPECT_EQ(call(0x06, 0, 0x02).ah(), 0xFF);
}

TEST_F(DigiServiceTest, OpenRefusesAPortWithoutALine) {
    EXPECT_NE(call(0x0C, 0).ah(), 0xFF);
    EXPECT_EQ(call(0x0C, 8).ah(), 0xFF);
}

TEST_F(DigiServiceTest, StatusSendAndReceive) {
    ScriptedLine& line = com1_.line();
    RealModeRegs r = call(0x03, 0);
    // Mask 0x21 checks two bits at once: 0x20, room to send, must be set, and 0x01, input waiting,
    // clear.
    EXPECT_EQ(r.ah() & 0x21, 0x20);
    EXPECT_EQ(r.al() & 0x80, 0x80);
    r = call(0x01, 0, 'Q');
    EXPECT_EQ(r.ah() & 0x20, 0x20);
    EXPECT_EQ(line.output(), "Q");
    line.push_input("w");
    EXPECT_EQ(call(0x03, 0).ah() & 0x01, 0x01);
    r = call(0x02, 0);
    EXPECT_EQ(r.al(), 'w');
    EXPECT_EQ(r.ah() & 0x8E, 0);
    // The only byte has been taken, so this receive answers with bit 0x80 of AH instead of
    // waiting.
    EXPECT_EQ(call(0x02, 0).ah() & 0x80, 0x80);
    line.set_carrier(false);
    EXPECT_EQ(call(0x03, 0).al() & 0x80, 0);
}

TEST_F(DigiServiceTest, WholeRunThroughTheFrontEnd) {
    ScriptedLine& line = com1_.line();
    CountedString<255> ident;
    com_select_digi(ident);
    EXPECT_EQ(ident.str(), "Stand-in Version[1] : 1");
    com_open(1);
    ASSERT_TRUE(com_open_ok);
    com_set_speed(57600);
    com_send('o');
    com_send('k');
    line.push_input("z");
    EXPECT_TRUE(com_char_ready());
    EXPECT_EQ(com_receive(), 'z');
    EXPECT_EQ(com_receive(), 0);
    com_drain();
    com_close(1);
    EXPECT_EQ(line.output(), "ok");
    line.set_carrier(false);
    EXPECT_FALSE(com_carrier());
    com_send('x');  // dropped: the caller has gone
    EXPECT_EQ(line.output(), "ok");
}

TEST_F(DigiServiceTest, OpenOfAPortWithoutALineFails) {
    CountedString<255> ident;
    com_select_digi(ident);
    com_open(12);
    EXPECT_FALSE(com_open_ok);
}

}  // namespace
