// drop_read over real files: which file each bbs_type opens, where it is
// looked for, the upper case and time cap afterwards, and missing files.
#include <gtest/gtest.h>

#include "drop_test_util.h"

namespace {

// These tests run drop_read against real files in a scratch directory and look at what it leaves
// in door_session and on the console. Each test sets bbs_type, and where it matters node_number or
// drop_path, then calls drop_read, which picks the file and reader from them. Whatever the source,
// the name ends in upper case and time_left is held to max_time. A file that cannot be opened ends
// the program, so those cases run in a child process and are judged by its exit code and error
// output.
class DropReadFile : public ScratchDirTest {
  protected:
    // The node number is set after the defaults so that they cannot overwrite it. Tests that
    // expect a time of 999 without setting max_time depend on the state made here.
    void SetUp() override {
        ScratchDirTest::SetUp();
        ctl_set_defaults();
        door_session.node_number = 1;
    }
};

TEST_F(DropReadFile, DoorSysFromDropPathWhateverItsCase) {
    write_file("node1/door.sys", drop_file(20, {{1, "COM1:"}, {10, "ann lee"}, {19, "1200"}}));
    door_session.bbs_type = 11;
    door_session.drop_path = (dir_ / "NODE1").string() + "\\";
    door_session.baud_rate = 77;
    drop_read();
    EXPECT_EQ(door_session.user_first_name.str(), "ANN");
    EXPECT_EQ(door_session.time_left, 999);  // capped by max_time
    EXPECT_EQ(door_session.baud_rate, 0);
    EXPECT_EQ(ctl_files_read().size(), 1u);
    // The notice shows the fixed name DOOR.SYS, neither the path nor the lower-case spelling found
    // on disk.
    EXPECT_EQ(con_row_text(1).substr(0, 20), "Opening \"DOOR.SYS\". ");
}

// Two files with different names, ports and graphics values show which one was opened. Types 7 and
// 3 choose by node, so node 10 gives suffix A and the name BO; type 9 takes DORINFO1.DEF whatever
// the node is.
TEST_F(DropReadFile, DorinfoByNodeAndForcedColor) {
    write_file("DORINFOA.DEF",
               drop_file(12, {{4, "COM2"}, {5, "2400 BAUD"}, {7, "bo"}, {10, "1"}}));
    write_file("DORINFO1.DEF",
               drop_file(12, {{4, "COM3"}, {5, "2400 BAUD"}, {7, "al"}, {10, "0"}}));
    door_session.bbs_type = 7;
    door_session.node_number = 10;
    drop_read();
    EXPECT_EQ(door_session.user_first_name.str(), "BO");
    EXPECT_EQ(door_session.graphics_mode, 2);
    EXPECT_EQ(door_session.dorinfo_color, 0);
    door_session.bbs_type = 9;
    drop_read();
    EXPECT_EQ(door_session.user_first_name.str(), "AL");
    EXPECT_EQ(door_session.com_port, 3);
    // The mode is again 2 but by another sum: the file holds 0, plus 1, plus 1 for the colour flag
    // that type 9 switches on.
    EXPECT_EQ(door_session.graphics_mode, 2);
    EXPECT_EQ(door_session.dorinfo_color, 1);
    door_session.bbs_type = 3;
    // The flag is cleared first, so the mode of 3 below (1 + 1 + 1) proves that type 3 switches it
    // on by itself and does not inherit it from the type 9 read.
    door_session.dorinfo_color = 0;
    drop_read();
    EXPECT_EQ(door_session.user_first_name.str(), "BO");
    EXPECT_EQ(door_session.graphics_mode, 3);
}

TEST_F(DropReadFile, EveryTextReaderFindsItsFile) {
    struct Case {
        std::uint8_t type;
        const char* file;
        std::string bytes;
        const char* first;
    };
    const Case cases[] = {
        {5, "CHAIN.TXT", drop_file(23, {{2, "wen"}}), "WEN"},
        {8, "INFO.BBS", drop_file(9, {{1, "ida"}}), "IDA"},
        {12, "sfdoors.dat", drop_file(11, {{2, "sal"}}), "SAL"},
        {13, "jumper.dat", drop_file(16, {{5, "jo"}}), "JO"},
        {14, "TriBBS.Sys", drop_file(14, {{2, "tim"}}), "TIM"},
    };
    // The files pile up in one directory and door_session is not reset between passes. Every case
    // has its own first name, so opening an earlier file or keeping an old name would fail the
    // comparison.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write_file(c.file, c.bytes);
        door_session.bbs_type = c.type;
        drop_read();
        EXPECT_EQ(door_session.user_first_name.str(), c.first);
    }
}

// The two layouts keep the caller's name at different places. Type 4 finds it at offset 14,
// counted from 0, while type 6 is given the full name at 84 and the first name alone at 25.
TEST_F(DropReadFile, PcboardLayouts) {
    PcbRecord r{};
    r.fill(' ');
    std::string bytes(reinterpret_cast<const char*>(r.data()), r.size());
    // A copy is changed here so that bytes stays all spaces. The second file then has nothing at
    // offset 14, and a type 6 read cannot pass by using the type 4 position.
    std::string pcb12 = bytes;
    pcb12.replace(14, 8, "kim park");
    write_file("pcboard.sys", pcb12 + "trailing bytes are not used");
    door_session.bbs_type = 4;
    drop_read();
    EXPECT_EQ(door_session.user_last_name.str(), "PARK");
    bytes.replace(84, 8, "kim park");
    bytes.replace(25, 3, "kim");
    write_file("pcboard.sys", bytes);
    door_session.bbs_type = 6;
    drop_read();
    EXPECT_EQ(door_session.user_first_name.str(), "KIM");
    // Apart from the names the record is all spaces, so this 50 is not a number written in the
    // file.
    EXPECT_EQ(door_session.security_level, 50);
}

// Codes no reader takes: 2, and those past the last one (DOOR32, 15). A code
// that has a reader would end this process at its missing file.
TEST_F(DropReadFile, UnknownTypeReadsNothingButStillFinishes) {
    for (int type : {2, 16, 200}) {
        door_session.bbs_type = static_cast<std::uint8_t>(type);
        // Both values are set again on each pass because drop_read changes them: the name must be
        // raised to LOWER and 1200 cut to 999 even though no file was opened.
        door_session.user_first_name = "lower";
        door_session.time_left = 1200;
        drop_read();
        EXPECT_EQ(door_session.user_first_name.str(), "LOWER");
        EXPECT_EQ(door_session.time_left, 999);
    }
    // The cap is an upper limit only, so a negative time passes through unchanged.
    door_session.time_left = -5;
    drop_read();
    EXPECT_EQ(door_session.time_left, -5);
    EXPECT_TRUE(ctl_files_read().empty());
}

// Type 0 gives 120 minutes afresh on each read, and the cap comes after. With a limit of 60 the
// result is 60; with 65535 it is 120 again, not the 60 left from the first read. A limit taken as
// signed 16 bits would be -1 and fail here.
TEST_F(DropReadFile, TimeCapUsesMaxTime) {
    door_session.bbs_type = 0;
    door_session.max_time = 60;
    drop_read();
    EXPECT_EQ(door_session.time_left, 60);
    door_session.max_time = 65535;
    drop_read();
    EXPECT_EQ(door_session.time_left, 120);
}

// The message is a regular expression searched for in the child's error output, which is why
// literal runs of dots are escaped. The node affects only the DORINFO names.
struct MissingCase {
    std::uint8_t type;
    std::uint8_t node;
    const char* message;
};

// The tests that end the program run it in a child process.
using DropReadFileDeathTest = DropReadFile;

// The DORINFO rows also check the suffix in the message: node 12 becomes C for type 7, stays 1 for
// type 9, and node 40 is past the letters, so type 3 prints it as a number.
TEST_F(DropReadFileDeathTest, MissingFilesEndWithTheirMessage) {
    const MissingCase cases[] = {
        {11, 1, "ERROR: Cannot load DOOR.SYS"},
        {7, 12, "ERROR: Can't open DORINFOC.DEF"},
        {9, 12, "ERROR: Can't open DORINFO1.DEF"},
        {3, 40, "ERROR: Can't open DORINFO40.DEF"},
        {5, 1, "ERROR: Error in opening \"Chain.txt\""},
        {8, 1, "ERROR: Error in opening \"info.bbs\""},
        {12, 1, "ERROR: Cannot load SFDOORS.DAT"},
        {13, 1, "ERROR: Cannot open JUMPER.DAT"},
        {14, 1, "ERROR: Cannot open TRIBBS.SYS"},
        {15, 1, "ERROR: Cannot load DOOR32.SYS"},
        {4, 1, "ERROR: Can't read system file PCBOARD.SYS"},
        {6, 1, "ERROR: \\.\\.\\. Unable to open pcboard.sys file\\.\\.\\."},
        {10, 1, "ERROR: \\.\\.\\. Unable to open pcboard.sys file\\.\\.\\."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        door_session.bbs_type = c.type;
        door_session.node_number = c.node;
        // The screen dump has to be arranged before drop_read, which does not return here. A
        // missing file still ends with exit code 0, so the message is what tells the cases apart.
        EXPECT_EXIT(
            {
                dump_screen_at_exit();
                drop_read();
            },
            ::testing::ExitedWithCode(0), c.message);
    }
}

// A file that exists but has only 127 bytes is too short for a record and ends the program with
// the same message as a missing one.
TEST_F(DropReadFileDeathTest, ShortPcboardIsFatal) {
    write_file("PCBOARD.SYS", std::string(127, ' '));
    door_session.bbs_type = 4;
    EXPECT_EXIT(
        {
            dump_screen_at_exit();
            drop_read();
        },
        ::testing::ExitedWithCode(0), "ERROR: Can't read system file PCBOARD.SYS");
    // The first exit took place in a child, so this process goes on and can try the same short
    // file with a type that words its message differently.
    door_session.bbs_type = 10;
    EXPECT_EXIT(
        {
            dump_screen_at_exit();
            drop_read();
        },
        ::testing::ExitedWithCode(0), "Unable to open pcboard.sys file");
}

TEST_F(DropReadFile, NoticesBeforeOpening) {
    const std::pair<std::uint8_t, const char*> cases[] = {
        {5, "Opening file \"Chain.txt\""}, {8, "Opening file \"info.bbs\""},
        {12, "Opening \"SFDOORS.DAT\"."},  {13, "Opening JUMPER.DAT"},
        {14, "Opening TRIBBS.SYS"},
    };
    // Empty files are enough: they open, so the readers go on past the notice, and their missing
    // lines are not an error.
    write_file("CHAIN.TXT", "");
    write_file("INFO.BBS", "");
    write_file("SFDOORS.DAT", "");
    write_file("JUMPER.DAT", "");
    write_file("TRIBBS.SYS", "");
    for (auto [type, notice] : cases) {
        // Without a fresh screen the notices would run down the rows and only the first would be
        // on row 1.
        con_reset_for_tests();
        door_session.bbs_type = type;
        drop_read();
        EXPECT_EQ(con_row_text(1).substr(0, std::string_view(notice).size()), notice);
        // The cursor on row 2 shows that the notice ended its line and that nothing more was
        // written after it.
        EXPECT_EQ(con_where_y(), 2);
    }
}

}  // namespace
