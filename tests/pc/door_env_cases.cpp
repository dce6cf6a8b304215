// The environment decision table, on a fake DOS service that answers as each
// environment would and records every call made.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "doorkit/config/door_session.h"
#include "doorkit/door/door_env.h"
#include "pc/dos_bios.h"

namespace {

// One interrupt as it was asked for: its number and AX on entry. The defaulted comparison lets
// whole call lists be checked with EXPECT_EQ.
struct Call {
    std::uint8_t number;
    std::uint16_t ax;
    friend bool operator==(const Call&, const Call&) = default;
};

// What an environment answers to the detection calls.
struct Env {
    // Rows fill these fields by position, so their order matters: {5, false, 0x00, 0x3205} is DOS
    // 5, no DESQview, no Windows answer, and a true version with major 5 in the low byte and minor
    // 32h (50) in the high byte.
    std::uint8_t dos_major = 0;
    bool desqview = false;
    std::uint8_t win_al = 0x00;  // int 2Fh 1600h
    std::uint16_t true_bx = 0;   // int 21h 3306h (0: unanswered)
};

class FakeDos : public DosBiosService {
  public:
    Env env;
    std::vector<Call> calls;
    std::uint16_t ega_bx = 0x0003;  // EGA information; 0x0010 means no EGA
    std::uint16_t equipment = 0x0020;
    std::uint16_t cell = 16;
    // CX of each set-cursor-shape call, in order: first scan line in the high byte, last in the
    // low byte.
    std::vector<std::uint16_t> shapes;

    void interrupt(std::uint8_t number, RealModeRegs& r) override {
        // Recorded before an answer is written to the registers; otherwise the version call would
        // be logged with the version in AX instead of 3000h.
        calls.push_back({number, r.ax});
        if (number == 0x21 && r.ah() == 0x30) r.ax = env.dos_major;
        // A set-date call with an impossible date: plain DOS refuses it with AL = FFh, and another
        // AL is the sign of DESQview.
        if (number == 0x21 && r.ax == 0x2B01 && r.cx == 0x4445 && r.dx == 0x5351)
            r.set_al(env.desqview ? 0x00 : 0xFF);
        if (number == 0x2F && r.ax == 0x1600) r.set_al(env.win_al);
        // With true_bx 0 the registers are left as the caller set them, as on a DOS that doesn't
        // know the call.
        if (number == 0x21 && r.ax == 0x3306 && env.true_bx) r.bx = env.true_bx;
        if (number == 0x10 && r.ah() == 0x12 && r.bl() == 0x10) r.bx = ega_bx;
        if (number == 0x10 && r.ax == 0x1130) r.cx = cell;
        if (number == 0x10 && r.ah() == 0x01) shapes.push_back(r.cx);
        if (number == 0x11) r.ax = equipment;
    }
};

class DoorEnv : public ::testing::Test {
  protected:
    void SetUp() override {
        // The code under test keeps its findings in globals, so they are put back before each
        // test, or one test's environment would show up in the next.
        dos_set_service(&fake);
        dv_present = false;
        multitasker_code = 0;
        door_session = DoorSession{};
        door_session.local_session = 1;
        door_session.local_color = 1;
        con_reset_for_tests();
    }
    // The fake is a member and goes with the fixture, so the service pointer must not outlive it.
    void TearDown() override { dos_set_service(nullptr); }
    FakeDos fake;
};

struct Row {
    const char* name;
    Env env;
    std::uint8_t code;
    const char* message;
    std::vector<Call> release;  // the calls of one time-slice release (dv_present set)
};

const std::vector<Call> kIdle{{0x28, 0}};
const std::vector<Call> kVm{{0x2F, 0x1680}};

// Detection goes by the first match. OS/2 1.x also answers for DESQview and Windows, yet gives
// code 3. Windows answers 00h, 01h, 80h and FFh count as no Windows and fall through to the true
// version: major 6 gives code 5, major 4 gives 0, and 3205h gives 4 for NT.
const Row kRows[] = {
    {"DOS 3", {3, false, 0x00, 0}, 0, "No Multiplexer Detected", kIdle},
    {"DOS 4", {4, false, 0x00, 0}, 0, "No Multiplexer Detected", kIdle},
    {"DOS 6.22", {6, false, 0x00, 0x0006}, 5, "Dos 5.0 with Network Detected", kVm},
    {"DOS 5 true version 4", {5, false, 0x00, 0x0004}, 0, "No Multiplexer Detected", kIdle},
    {"DESQview",
     {6, true, 0x00, 0},
     1,
     "DESQview Detected",
     {{0x15, 0x101A}, {0x15, 0x1000}, {0x15, 0x1025}}},
    {"Windows enhanced", {6, false, 0x03, 0}, 2, "Windows 3.xx Detected", kVm},
    {"Windows answer 01h", {6, false, 0x01, 0x0006}, 5, "Dos 5.0 with Network Detected", kVm},
    {"Windows answer 80h", {6, false, 0x80, 0x0006}, 5, "Dos 5.0 with Network Detected", kVm},
    {"Windows answer FFh", {6, false, 0xFF, 0x0006}, 5, "Dos 5.0 with Network Detected", kVm},
    {"OS/2 1.x", {10, true, 0x03, 0}, 3, "OS/2 Detected", {{0x2F, 0x1680}, {0x28, 0}}},
    {"OS/2 2.x", {20, false, 0x00, 0}, 3, "OS/2 Detected", {{0x2F, 0x1680}, {0x28, 0}}},
    {"Windows NT", {5, false, 0x00, 0x3205}, 4, "Win/NT Detected", kVm},
    {"no DOS at all", {0, false, 0x00, 0}, 0, "No Multiplexer Detected", kIdle},
};

TEST_F(DoorEnv, DecisionTable) {
    // SetUp runs once for the whole table, so each detection must also overwrite what the row
    // before left: the Windows row follows DESQview and must not still be code 1.
    for (const Row& row : kRows) {
        fake.env = row.env;
        door_detect_multitasker();
        EXPECT_EQ(multitasker_code, row.code) << row.name;
        EXPECT_EQ(door_environment_message(multitasker_code), row.message) << row.name;
        EXPECT_EQ(dos_major, row.env.dos_major) << row.name;
        // Detection doesn't set this flag, and without it the DESQview row would make no release
        // calls.
        dv_present = true;
        // Drops the detection calls, so that the comparison sees the release alone.
        fake.calls.clear();
        door_release_time_slice();
        EXPECT_EQ(fake.calls, row.release) << row.name;
    }
}

TEST_F(DoorEnv, OrderOfTests) {
    fake.env = {6, false, 0x00, 0x0006};
    door_detect_multitasker();
    const std::vector<Call> want{{0x21, 0x3000}, {0x21, 0x2B01}, {0x2F, 0x1600}, {0x21, 0x3306}};
    EXPECT_EQ(fake.calls, want);
    EXPECT_EQ(true_dos_major, 6);
}

TEST_F(DoorEnv, Os2SkipsDesqviewAndWindowsTests) {
    // DESQview, Windows and NT would all answer here, so a single recorded call proves that major
    // version 20 settled the matter by itself.
    fake.env = {20, true, 0x03, 0x3205};
    door_detect_multitasker();
    EXPECT_EQ(fake.calls, (std::vector<Call>{{0x21, 0x3000}}));
    EXPECT_EQ(os2_kind, 2);
    EXPECT_FALSE(desqview_found);
    EXPECT_FALSE(windows_found);
}

TEST_F(DoorEnv, DesqviewSkipsWindowsAndTrueVersion) {
    fake.env = {6, true, 0x03, 0x3205};
    door_detect_multitasker();
    EXPECT_EQ(fake.calls, (std::vector<Call>{{0x21, 0x3000}, {0x21, 0x2B01}}));
}

TEST_F(DoorEnv, DesqviewReleaseNeedsDvPresent) {
    fake.env = {6, true, 0x00, 0};
    door_detect_multitasker();
    // Finding DESQview isn't enough to release time to it: until door_check_desqview sets
    // dv_present, the release makes no call at all, not even the DOS idle one. The check also
    // clears the flag when DESQview no longer answers.
    fake.calls.clear();
    door_release_time_slice();
    EXPECT_TRUE(fake.calls.empty());
    door_check_desqview();
    EXPECT_TRUE(dv_present);
    fake.env.desqview = false;
    door_check_desqview();
    EXPECT_FALSE(dv_present);
}

TEST_F(DoorEnv, UnknownCodeReleasesWithDosIdle) {
    // Code 6 has a message of its own but no release of its own, so it idles through int 28h just
    // as the unknown 99 does.
    multitasker_code = 6;
    door_release_time_slice();
    multitasker_code = 99;
    door_release_time_slice();
    EXPECT_EQ(fake.calls, (std::vector<Call>{{0x28, 0}, {0x28, 0}}));
    EXPECT_EQ(door_environment_message(99), "No Multiplexer Detected");
    EXPECT_EQ(door_environment_message(6), "Dos 5.0+ Detected");
}

TEST_F(DoorEnv, ReportWithInternalDriverShowsOnlyTheMessage) {
    multitasker_code = 4;
    door_report_environment("ignored");
    EXPECT_EQ(con_row_text(1).substr(0, 15), "Win/NT Detected");
    EXPECT_EQ(con_cell(1, 1).attr, 0x02);  // green on black
    EXPECT_EQ(con_row_text(2).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(con_text_attr(), 0x07);
    // The report ends by giving up a time slice, and for code 4 that is int 2Fh with AX = 1680h.
    EXPECT_EQ(fake.calls.back(), (Call{0x2F, 0x1680}));
}

TEST_F(DoorEnv, ReportWithFossilShowsTheIdentificationInLightGreen) {
    door_session.use_fossil = 1;
    multitasker_code = 0;
    door_report_environment("Test FOSSIL driver");
    EXPECT_EQ(con_row_text(1).substr(0, 23), "No Multiplexer Detected");
    EXPECT_EQ(con_row_text(2).substr(0, 18), "Test FOSSIL driver");
    EXPECT_EQ(con_cell(1, 2).attr, 0x0A);
    EXPECT_EQ(con_text_attr(), 0x07);
}

TEST_F(DoorEnv, ReportWithDigiAndNoTextShowsAnEmptyLine) {
    door_session.use_digi = 1;
    door_report_environment("");
    // The message takes row 1 and the empty identification still takes row 2, so the cursor stands
    // on row 3.
    EXPECT_EQ(con_where_y(), 3);
}

TEST_F(DoorEnv, CursorShapeByAdapter) {
    struct Case {
        std::uint16_t ega_bx, equipment, cell, on_shape;
    };
    // The cursor covers the last two scan lines of the cell, from height - 2 to height - 1: 16
    // gives 0E0Fh, 14 gives 0C0Dh, 8 gives 0607h. The 99 in the MDA and CGA rows would show in the
    // shape if the BIOS cell height were used there.
    const Case cases[] = {
        {0x0003, 0x0020, 16, 0x0E0F},  // EGA-class colour: cell from the BIOS
        {0x0103, 0x0030, 14, 0x0C0D},  // EGA-class mono
        {0x0010, 0x0030, 99, 0x0C0D},  // MDA: 14 lines
        {0x0010, 0x0020, 99, 0x0607},  // CGA: 8 lines
    };
    for (const Case& c : cases) {
        fake.ega_bx = c.ega_bx;
        fake.equipment = c.equipment;
        fake.cell = c.cell;
        fake.shapes.clear();
        door_cursor_on();
        door_cursor_off();
        // Off is 2000h, where bit 5 of the start line hides the cursor.
        EXPECT_EQ(fake.shapes, (std::vector<std::uint16_t>{c.on_shape, 0x2000}));
    }
}

TEST(DoorEnvHost, ThisMachineHasNoMultitaskerAndAColourVga) {
    // This test is outside the fixture, so it makes sure itself that no fake is installed.
    dos_set_service(nullptr);
    door_detect_multitasker();
    EXPECT_EQ(multitasker_code, 0);
    EXPECT_EQ(door_video_adapter(), 3);
    EXPECT_EQ(door_cell_height(), 16);
}

}  // namespace
