// The DigiDriver routines and the front end's Digi column, against a
// recording interrupt 14h.

#include <gtest/gtest.h>

#include <string>

#include "doorkit/comm/com.h"
#include "doorkit/comm/digi.h"
#include "recording_service.h"

namespace {

using Functions = std::vector<std::uint8_t>;

// A DigiDriver whose answers to 06h the test chooses.
struct DigiAnswers {
    // Null until a test places a text, so a fresh DigiAnswers needs its name set before the
    // version text is asked for.
    FarPtr name;
    bool refuse_name = false;
    bool refuse_version = false;
    std::uint16_t version_ax = 0x0203;
    std::uint16_t version_bx = 514;
    bool refuse_board = false;
    std::uint8_t board = 3;
    bool refuse_open = false;
    std::uint16_t status = 0x2080;  // transmitter empty, carrier
    std::uint16_t received = 0x0041;
};

// Plays the driver by changing the registers in place. 0xFF in ah is the refusal; functions not
// listed return with their registers as they came.
void answer(const DigiAnswers& a, RealModeRegs& r) {
    switch (r.ah()) {
        case 0x06:
            if (r.al() == 0xFF) {
                r.es = a.name.segment;
                r.bx = a.name.offset;
                r.set_ah(a.refuse_name ? 0xFF : 0x00);
            } else if (r.al() == 0x01) {
                // bx is filled even on a refusal, so the caller has to go by ah alone.
                r.ax = a.refuse_version ? 0xFF00 : a.version_ax;
                r.bx = a.version_bx;
            } else if (r.al() == 0x02) {
                r.set_ax(a.refuse_board ? 0xFF : 0x00, a.board);
            }
            break;
        case 0x0C:
            r.set_ah(a.refuse_open ? 0xFF : 0x00);
            break;
        // A send answers with the line status just as a status call does, which lets the caller
        // learn the transmitter's state without asking again.
        case 0x03:
        case 0x01:
            r.ax = a.status;
            break;
        case 0x02:
            r.ax = a.received;
            break;
        default:
            break;
    }
}

class DigiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both are globals that outlive a test, so they are put back before each one.
        digi_port = 0;
        digi_tx_ready = false;
        a_.name = realmode_place_text("DIGIDRV");
        // The answers are read from a_ at each call, so a test may change them after this point.
        fake_.answer = [this](RealModeRegs& r) { answer(a_, r); };
        digi_set_service(fake_.service());
    }
    void TearDown() override {
        // The service answers through this fixture's members, so it is taken out before they are
        // destroyed.
        digi_set_service({});
        com_select_internal();
    }

    RecordingService fake_;
    DigiAnswers a_;
};

TEST_F(DigiTest, VersionTexts) {
    const FarPtr five = realmode_place_text("ABCDE");
    const FarPtr long_name = realmode_place_text("LONGDRIVERNAME");
    struct Case {
        const char* what;
        std::function<void(DigiAnswers&)> setup;
        std::string expected;
    };
    // The bracket shows bx (514) and the tail shows ax (0x0203 = 2 * 256 + 3 = 515). A refused
    // version drops the bracket and turns the tail into a single space. Boards 1, 3 and 5 have
    // names and other numbers print as digits, so board 7 gives "7515"; a refused board prints
    // nothing.
    const Case cases[] = {
        {"all answered", [](DigiAnswers&) {}, "DIGIDRV Version[514] : PC/Xe515"},
        {"version refused", [](DigiAnswers& a) { a.refuse_version = true; }, "DIGIDRVPC/Xe "},
        {"board 7", [](DigiAnswers& a) { a.board = 7; }, "DIGIDRV Version[514] : 7515"},
        {"board 1", [](DigiAnswers& a) { a.board = 1; }, "DIGIDRV Version[514] : COM/Xi515"},
        {"board 5", [](DigiAnswers& a) { a.board = 5; }, "DIGIDRV Version[514] : PC/Xm515"},
        {"board 0", [](DigiAnswers& a) { a.board = 0; }, "DIGIDRV Version[514] : 0515"},
        {"board refused", [](DigiAnswers& a) { a.refuse_board = true; },
         "DIGIDRV Version[514] : 515"},
        {"everything refused",
         [](DigiAnswers& a) { a.refuse_name = a.refuse_version = a.refuse_board = true; }, " "},
        {"five-character name",
         [&](DigiAnswers& a) {
             a.name = five;
             a.refuse_version = true;
             a.refuse_board = true;
         },
         "ABCDE "},
        {"name cut at 8",
         [&](DigiAnswers& a) {
             a.name = long_name;
             a.refuse_version = true;
         },
         "LONGDRIVPC/Xe "},
        {"version word 0",
         [](DigiAnswers& a) {
             // Zero is a valid version and still prints, unlike a refusal.
             a.version_ax = 0;
             a.version_bx = 0;
         },
         "DIGIDRV Version[0] : PC/Xe0"},
    };
    for (const Case& c : cases) {
        // Clears the refusals left by the case before. This also nulls the name, so it is placed
        // again before the case makes its own changes.
        a_ = DigiAnswers{};
        a_.name = realmode_place_text("DIGIDRV");
        c.setup(a_);
        EXPECT_EQ(digi_version_text(), c.expected) << c.what;
    }
}

TEST_F(DigiTest, VersionCallsAskNameVersionAndBoardOnPortZero) {
    digi_version_text();
    ASSERT_EQ(fake_.calls.size(), 3u);
    EXPECT_EQ(fake_.calls[0].ax, 0x06FF);
    EXPECT_EQ(fake_.calls[1].ax, 0x0601);
    EXPECT_EQ(fake_.calls[2].ax, 0x0602);
    // The version call has just answered with 514 in bx; that must not leak into the next request.
    EXPECT_EQ(fake_.calls[2].bx, 0);
    for (const RealModeRegs& r : fake_.calls) EXPECT_EQ(r.dx, 0);
}

TEST_F(DigiTest, ReceiveDropsBytesWithAnErrorBit) {
    // In the high byte, bits 0x80, 0x08, 0x04 and 0x02 reject the byte, while 0x60 and 0x10 do
    // not. So 0x6042 still gives 'B' but 0x0843 gives nothing.
    const struct {
        std::uint16_t answer;
        bool ok;
        std::uint8_t byte;
    } cases[] = {
        {0x0041, true, 'A'}, {0x6042, true, 'B'}, {0x0843, false, 0},  {0x0444, false, 0},
        {0x0245, false, 0},  {0x8046, false, 0},  {0x1047, true, 'G'},
    };
    a_.status = 0x2181;  // data ready
    for (const auto& c : cases) {
        a_.received = c.answer;
        // Preset to a value no case expects, so a rejected byte must really be overwritten with 0.
        std::uint8_t byte = 0x77;
        EXPECT_EQ(digi_receive(byte), c.ok) << std::hex << c.answer;
        EXPECT_EQ(byte, c.byte) << std::hex << c.answer;
    }
}

TEST_F(DigiTest, ReceiveWithNothingReadyAsksNoByte) {
    // Without bit 0x01 in the high byte no data is waiting, so the status call has to be the only
    // one made.
    a_.status = 0x2080;
    std::uint8_t byte = 9;
    EXPECT_FALSE(digi_receive(byte));
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(fake_.functions(), (Functions{0x03}));
}

TEST_F(DigiTest, FramingErrorGivesNoCharacterThroughTheFrontEnd) {
    a_.status = 0x2181;
    a_.received = 0x0841;
    CountedString<255> ident;
    com_select_digi(ident);
    EXPECT_EQ(com_receive(), 0);
}

TEST_F(DigiTest, OpenMakesItsThreeCallsAndARefusalFailsIt) {
    for (bool refuse : {false, true}) {
        fake_.calls.clear();
        a_.refuse_open = refuse;
        // Starts as true so that finding it false afterwards proves the open cleared it.
        digi_tx_ready = true;
        CountedString<255> ident;
        com_select_digi(ident);
        // Selecting the driver makes the three version calls itself; they are dropped so that only
        // the open's calls are counted.
        fake_.calls.clear();
        com_open(3);
        EXPECT_EQ(com_open_ok, !refuse);
        EXPECT_FALSE(digi_tx_ready);
        // A refusal does not cut the sequence short: the two later calls are made either way.
        ASSERT_EQ(fake_.calls.size(), 3u);
        EXPECT_EQ(fake_.calls[0].ah(), 0x0C);
        EXPECT_EQ(fake_.calls[1].ax, 0xF400);
        EXPECT_EQ(fake_.calls[2].ax, 0x0500);
        // Port 3 of the front end is 2 in dx, which counts from 0.
        for (const RealModeRegs& r : fake_.calls) EXPECT_EQ(r.dx, 2);
    }
}

TEST_F(DigiTest, WholeRunThroughTheFrontEnd) {
    CountedString<255> ident;
    com_select_digi(ident);
    EXPECT_EQ(ident.str(), "DIGIDRV Version[514] : PC/Xe515");
    com_open(1);
    com_set_speed(38400);
    com_send('H');
    com_send('i');
    com_drain();
    com_close(1);
    // The first byte waits for a status that shows the transmitter empty;
    // the send's own answer keeps it ready for the second.
    EXPECT_EQ(fake_.functions(),
              (Functions{0x06, 0x06, 0x06, 0x0C, 0xF4, 0x05, 0x09, 0x03, 0x01, 0x01, 0x11}));
    // Entry 7 is the status poll, so the two sends are entries 8 and 9.
    EXPECT_EQ(fake_.calls[7 + 1].al(), 'H');
    EXPECT_EQ(fake_.calls[7 + 2].al(), 'i');
    // The speed call passes nothing.
    EXPECT_EQ(fake_.calls[6].ax, 0x0900);
    EXPECT_EQ(fake_.calls[6].bx, 0);
    EXPECT_EQ(fake_.calls[6].cx, 0);
}

TEST_F(DigiTest, CarrierLostWhileWaitingForTheTransmitterDropsTheByte) {
    int statuses = 0;
    // Replaces the fixture's answers altogether, so the version calls get their own registers
    // back.
    fake_.answer = [&](RealModeRegs& r) {
        if (r.ah() == 0x03) {
            ++statuses;
            r.ax = statuses < 3 ? 0x0080 : 0x0000;  // busy with carrier, then no carrier
        }
    };
    // A ready transmitter would let the byte go out without a status call, and the wait under test
    // would never start.
    digi_tx_ready = false;
    CountedString<255> ident;
    com_select_digi(ident);
    fake_.calls.clear();
    com_send('Z');
    // The first two answers keep the wait going and the third ends it. No 0x01 follows, so the
    // byte was never sent.
    EXPECT_EQ(fake_.functions(), (Functions{0x03, 0x03, 0x03}));
}

TEST_F(DigiTest, CarrierAndReadyBits) {
    // The low byte's 0x80 is carrier; in the high byte 0x01 is data ready and 0x20, clear here, is
    // transmitter empty.
    a_.status = 0x0180;
    EXPECT_TRUE(digi_carrier());
    EXPECT_FALSE(digi_tx_ready);
    EXPECT_TRUE(digi_char_ready());
    a_.status = 0x2000;
    EXPECT_FALSE(digi_carrier());
    // digi_carrier refreshes this flag from the same status word, so it has to be read after that
    // call.
    EXPECT_TRUE(digi_tx_ready);
    EXPECT_FALSE(digi_char_ready());
}

}  // namespace
