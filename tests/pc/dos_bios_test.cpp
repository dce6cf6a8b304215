// The DOS and BIOS stand-ins answer as a plain PC.

#include "pc/dos_bios.h"

#include <gtest/gtest.h>

namespace {

// This machine answers as a PC without DOS, DESQview, Windows or OS/2.
TEST(DosBios, NoMultitaskerAnswers) {
    EXPECT_EQ(dos_call(0x21, 0x3000).al(), 0);                              // DOS version 0
    EXPECT_EQ(dos_call(0x21, 0x2B01, 0, 0x4445, 0x5351).al(), 0xFF);        // no DESQview
    EXPECT_EQ(dos_call(0x2F, 0x1600).al(), 0x00);                           // no Windows
    const RealModeRegs t = dos_call(0x21, 0x3306, 0x1234, 0x5678, 0x9ABC);  // nothing answers
    EXPECT_EQ(t.ax, 0x3306);
    EXPECT_EQ(t.bx, 0x1234);
    EXPECT_EQ(t.cx, 0x5678);
    EXPECT_EQ(t.dx, 0x9ABC);
}

TEST(DosBios, ColourVgaWithSixteenLineCell) {
    const RealModeRegs ega = dos_call(0x10, 0x1200, 0x0010);
    EXPECT_NE(ega.bx, 0x0010);
    EXPECT_EQ(ega.bh(), 0);  // colour display
    EXPECT_EQ(dos_call(0x10, 0x1130, 0x0000).cx, 16);
    EXPECT_EQ((dos_call(0x11, 0).ax >> 4) & 3, 2);  // 80x25 colour
    const RealModeRegs mode = dos_call(0x10, 0x0F00);
    EXPECT_EQ(mode.al(), 3);
    EXPECT_EQ(mode.ah(), 80);
}

TEST(DosBios, TimeSliceCallsReturnWithRegistersKept) {
    EXPECT_EQ(dos_call(0x28, 0x0000, 0x1111).bx, 0x1111);
    EXPECT_EQ(dos_call(0x2F, 0x1680, 0x2222).bx, 0x2222);
    EXPECT_EQ(dos_call(0x15, 0x1000, 0x3333).bx, 0x3333);
}

class Recording : public DosBiosService {
  public:
    int calls = 0;
    void interrupt(std::uint8_t, RealModeRegs& r) override {
        ++calls;
        r.ax = 0x4242;
    }
};

TEST(DosBios, AFakeServiceTakesOverAndCanBeRemoved) {
    Recording fake;
    dos_set_service(&fake);
    EXPECT_EQ(dos_call(0x21, 0x3000).ax, 0x4242);
    EXPECT_EQ(fake.calls, 1);
    dos_set_service(nullptr);
    EXPECT_EQ(dos_call(0x21, 0x3000).ax, 0);
}

}  // namespace
