// The FOSSIL routines and the front end's FOSSIL and XFOSSIL columns,
// against a recording interrupt 14h.

#include <gtest/gtest.h>

#include <string>

#include "doorkit/comm/com.h"
#include "doorkit/comm/fossil.h"
#include "recording_service.h"

namespace {

using Functions = std::vector<std::uint8_t>;

// Writes a 19-byte information record whose identification is ident_at.
void fill_record(RealModeRegs& regs, FarPtr ident_at) {
    // The caller names its buffer in ES:DI.
    const FarPtr to{regs.es, regs.di};
    for (std::uint16_t i = 0; i < 19; ++i) realmode_poke(to, i, 0);
    realmode_poke(to, 0, 19);
    // The far pointer is stored offset first and low byte first, so 1234:5678 becomes 78 56 34 12.
    realmode_poke(to, 4, static_cast<std::uint8_t>(ident_at.offset & 0xFF));
    realmode_poke(to, 5, static_cast<std::uint8_t>(ident_at.offset >> 8));
    realmode_poke(to, 6, static_cast<std::uint8_t>(ident_at.segment & 0xFF));
    realmode_poke(to, 7, static_cast<std::uint8_t>(ident_at.segment >> 8));
    // These are input size, input free, output size and output free, as words at 8, 10, 12 and 14.
    // All four differ, so a swapped field shows up. 1000 is 0x03E8, which puts E8 at 10 and 03 at
    // 11.
    const std::uint16_t counts[4] = {1024, 1000, 512, 500};
    for (std::uint16_t i = 0; i < 4; ++i) {
        realmode_poke(to, static_cast<std::uint16_t>(8 + 2 * i),
                      static_cast<std::uint8_t>(counts[i] & 0xFF));
        realmode_poke(to, static_cast<std::uint16_t>(9 + 2 * i),
                      static_cast<std::uint8_t>(counts[i] >> 8));
    }
    regs.ax = 19;
}

// A working driver: signature on 04h, data and carrier on 03h, 'x' on 02h.
class FossilTest : public ::testing::Test {
  protected:
    void SetUp() override {
        com_xfossil = false;
        fossil_is_bnu = false;
        // An open in an earlier test leaves its port here, and the information call made before an
        // open sends this value in DX.
        fossil_port = 0;
        ident_ = realmode_place_text("Test FOSSIL driver");
        fake_.answer = [this](RealModeRegs& r) { answer(r); };
        fossil_set_service(fake_.service());
    }
    void TearDown() override {
        // The answer function captures this fixture, so the service has to be replaced before the
        // fixture is destroyed.
        fossil_set_service({});
        com_select_internal();
        com_xfossil = false;
        fossil_is_bnu = false;
    }

    // Functions without a case leave the registers as they came in, but the recorder still lists
    // them.
    void answer(RealModeRegs& r) {
        switch (r.ah()) {
            case 0x04:
                r.ax = init_answer_;
                break;
            case 0x03:
                // AH 0x01 says a byte is waiting and AL 0x80 says carrier. The answer stays the
                // same after a receive, so every status call in a run sees data.
                r.ax = 0x0188;
                break;
            case 0x02:
                r.ax = 'x';
                break;
            case 0x1B:
                fill_record(r, ident_);
                break;
            default:
                break;
        }
    }

    // One whole run as the door drives it.
    void run_session() {
        CountedString<255> ident;
        com_select_fossil(ident);
        com_open(2);
        com_set_speed(19200);
        com_send('A');
        EXPECT_TRUE(com_char_ready());
        EXPECT_EQ(com_receive(), 'x');
        EXPECT_TRUE(com_carrier());
        com_drain();
        if (!com_xfossil) com_close(2);
    }

    RecordingService fake_;
    FarPtr ident_;
    // A test can change this before the open to play a driver that does not answer with the
    // signature.
    std::uint16_t init_answer_ = 0x1954;
};

TEST_F(FossilTest, XfossilRunNeverInitialisesSetsSpeedOrDeinitialises) {
    com_xfossil = true;
    run_session();
    // 03h is asked by char_ready, by receive before its 02h, and by carrier.
    EXPECT_EQ(fake_.functions(), (Functions{0x1B, 0x09, 0x0A, 0x01, 0x03, 0x03, 0x02, 0x03, 0x08}));
    EXPECT_TRUE(com_open_ok);
    // Even a close asked for directly leaves the BBS's driver initialised.
    com_close(2);
    for (std::uint8_t f : fake_.functions()) {
        EXPECT_NE(f, 0x00);
        EXPECT_NE(f, 0x04);
        EXPECT_NE(f, 0x05);
    }
}

TEST_F(FossilTest, NormalRunInitialisesAndDeinitialises) {
    run_session();
    // The open sends 05h before 04h, so the driver is released once before it is initialised; the
    // last 05h is the close.
    EXPECT_EQ(fake_.functions(),
              (Functions{0x1B, 0x05, 0x04, 0x00, 0x01, 0x03, 0x03, 0x02, 0x03, 0x08, 0x05}));
    EXPECT_TRUE(com_open_ok);
}

TEST_F(FossilTest, EveryCallAfterTheOpenGoesToThePortMinusOne) {
    run_session();
    ASSERT_GT(fake_.calls.size(), 2u);
    // SetUp put the port at 0, and the selection asks for information before com_open(2) makes it
    // 1.
    EXPECT_EQ(fake_.calls[0].dx, 0);  // information, before the open
    for (std::size_t i = 1; i < fake_.calls.size(); ++i) EXPECT_EQ(fake_.calls[i].dx, 1) << i;
}

TEST_F(FossilTest, RegistersOfTheCalls) {
    // This is already the number that goes into DX; the front end's minus one does not apply here.
    fossil_port = 3;
    fossil_init();
    fossil_send(0xE9);
    ASSERT_EQ(fake_.calls.size(), 2u);
    EXPECT_EQ(fake_.calls[0].bx, 0);  // no Ctrl-C flag
    EXPECT_EQ(fake_.calls[0].dx, 3);
    EXPECT_EQ(fake_.calls[1].al(), 0xE9);
}

TEST_F(FossilTest, InitialiseWithoutSignatureFailsTheOpenWithoutDeinitialising) {
    init_answer_ = 0x0000;
    CountedString<255> ident;
    com_select_fossil(ident);
    com_open(1);
    EXPECT_FALSE(com_open_ok);
    // The single 05h is the one sent ahead of 04h. A failed open adds no second one.
    EXPECT_EQ(fake_.functions(), (Functions{0x1B, 0x05, 0x04}));
}

TEST_F(FossilTest, ReceiveWithNothingWaitingGivesZeroWithoutFunction02) {
    // AH is 0, so nothing is waiting, while AL 0x80 keeps carrier up.
    fake_.answer = [](RealModeRegs& r) { r.ax = 0x0080; };
    // A non-zero start value proves that a failed receive clears the byte.
    std::uint8_t byte = 0x55;
    EXPECT_FALSE(fossil_receive(byte));
    EXPECT_EQ(byte, 0);
    // This check must come before the two calls below, which ask for the status again and would
    // lengthen the list.
    EXPECT_EQ(fake_.functions(), (Functions{0x03}));
    EXPECT_TRUE(fossil_carrier());
    EXPECT_FALSE(fossil_char_ready());
}

// A case with marker set expects 0x69DC in both BX and CX.
struct SpeedCase {
    std::int32_t speed;
    bool bnu;
    std::uint8_t line_byte;
    bool marker;
};

TEST_F(FossilTest, LineBytesOfTheSpeedTables) {
    // The low bits 0x03 stand for 8N1 and the top three pick the speed. The plain table reuses
    // low-speed codes for high speeds: 57600 gives 0x43 as 300 does, and 115200 gives 0x83 as 1200
    // does. Speeds between entries go up to the next one, so 57601 gives 0x63 like 76800. The BNU
    // table moves 57600 to 0x63 and adds the marker above 38400.
    const SpeedCase cases[] = {
        {38400, false, 0x23, false}, {57600, false, 0x43, false}, {115200, false, 0x83, false},
        {14400, false, 0x03, false}, {110, false, 0x03, false},   {300, false, 0x43, false},
        {600, false, 0x63, false},   {1200, false, 0x83, false},  {2400, false, 0xA3, false},
        {4800, false, 0xC3, false},  {9600, false, 0xE3, false},  {19200, false, 0x03, false},
        {76800, false, 0x63, false}, {57601, false, 0x63, false}, {76801, false, 0x83, false},
        {57600, true, 0x63, true},   {115200, true, 0x83, true},  {38400, true, 0x23, false},
        {38401, true, 0x63, true},   {57601, true, 0x83, true},   {9600, true, 0xE3, false},
        {2400, true, 0xA3, false},
    };
    for (const SpeedCase& c : cases) {
        fake_.calls.clear();
        if (c.bnu) {
            fossil_set_speed_bnu(c.speed);
        } else {
            fossil_set_speed(c.speed);
        }
        ASSERT_EQ(fake_.calls.size(), 1u);
        const RealModeRegs& r = fake_.calls[0];
        EXPECT_EQ(r.ah(), 0x00) << c.speed;
        EXPECT_EQ(r.al(), c.line_byte) << c.speed << (c.bnu ? " BNU" : "");
        EXPECT_EQ(r.bx == 0x69DC && r.cx == 0x69DC, c.marker) << c.speed;
        // The line above would also pass with only one register marked when none is expected; this
        // one catches that.
        EXPECT_FALSE(!c.marker && (r.bx == 0x69DC || r.cx == 0x69DC)) << c.speed;
    }
}

TEST_F(FossilTest, InformationRecordCountsAndIdentification) {
    FossilCounts counts;
    CountedString<255> ident;
    fossil_driver_info(counts, ident);
    ASSERT_EQ(fake_.calls.size(), 1u);
    EXPECT_EQ(fake_.calls[0].cx, 19);
    EXPECT_EQ(counts.input_size, 1024);
    EXPECT_EQ(counts.input_free, 1000);
    EXPECT_EQ(counts.output_size, 512);
    EXPECT_EQ(counts.output_free, 500);
    EXPECT_EQ(ident.str(), "Test FOSSIL driver");
}

TEST_F(FossilTest, IdentificationIsCutAtTheNulOrAfter62Characters) {
    const std::string long_text(80, 'L');
    const struct {
        std::string placed;
        std::string expected;
    } cases[] = {
        {"ABCDEFGH", "ABCDEFGH"},
        {long_text, std::string(62, 'L')},
        {std::string(62, 'Q'), std::string(62, 'Q')},
        {"", ""},
    };
    for (const auto& c : cases) {
        ident_ = realmode_place_text(c.placed);
        FossilCounts counts;
        CountedString<255> ident;
        fossil_driver_info(counts, ident);
        EXPECT_EQ(ident.str(), c.expected);
    }
}

TEST_F(FossilTest, DriverWithoutFunction1BLeavesTheRecordAsItWas) {
    FossilCounts counts;
    CountedString<255> ident;
    fossil_driver_info(counts, ident);
    fake_.answer = [](RealModeRegs&) {};
    // Clearing the caller's copy shows that the values below come from the record kept from the
    // first call, which a silent driver leaves unchanged.
    counts = FossilCounts{};
    CountedString<255> again("stale");
    fossil_driver_info(counts, again);
    EXPECT_EQ(again.str(), "Test FOSSIL driver");
    EXPECT_EQ(counts.input_size, 1024);
}

TEST_F(FossilTest, BnuIsRecognisedInAnyCaseAndTheTextKeepsItsCase) {
    const struct {
        const char* text;
        bool bnu;
    } cases[] = {{"BNU 1.70", true},
                 {"bnu fossil", true},
                 {"Driver BnU", true},
                 {"Plain FOSSIL 5.0", false},
                 {"B N U", false}};
    for (const auto& c : cases) {
        // The flag is cleared for each case, so a true result comes from this selection and not
        // the one before.
        fossil_is_bnu = false;
        ident_ = realmode_place_text(c.text);
        CountedString<255> ident;
        com_select_fossil(ident);
        EXPECT_EQ(ident.str(), c.text);
        EXPECT_EQ(fossil_is_bnu, c.bnu) << c.text;
    }
}

TEST_F(FossilTest, BnuDriverGetsItsOwnSpeedTableThroughTheFrontEnd) {
    ident_ = realmode_place_text("bnu");
    CountedString<255> ident;
    com_select_fossil(ident);
    com_open(1);
    com_set_speed(57600);
    // The reference points into the recorded calls, so no further call may be made while it is in
    // use. The plain table would have sent 0x43 here.
    const RealModeRegs& r = fake_.calls.back();
    EXPECT_EQ(r.al(), 0x63);
    EXPECT_EQ(r.bx, 0x69DC);
    EXPECT_EQ(r.cx, 0x69DC);
}

}  // namespace
