// ctl_read over real files: defaults, command line, file lookup, the order
// in which the settings override each other, and the fatal errors.
#include <gtest/gtest.h>

#include "config_test_util.h"
#include "doorkit/config/ctl_read.h"

namespace {

// Runs ctl_read on real control files in a scratch directory and checks the resulting
// door_session. A test writes its files and stores its command line first, because ctl_read itself
// applies the parameters and then the lines of the file it finds. The death tests capture the
// screen of a child process, since the fatal errors are shown there before the program ends.
class CtlReadFile : public ScratchDirTest {};

TEST_F(CtlReadFile, CommentsOnlyKeepTheDefaults) {
    // The last line is an indented comment; were it obeyed, max_time would be 10 and not the
    // default 999.
    write_file("WIREKIN.CTL", crlf_lines({"; a comment", "", "    ", " ;MAXTIME 10"}));
    ctl_read("WIREKIN.CTL");
    const DoorSession& s = door_session;
    EXPECT_EQ(s.bbs_type, 1);
    EXPECT_EQ(s.max_time, 999);
    EXPECT_EQ(s.local_color, 1);
    EXPECT_EQ(s.sysop_first_name.str(), "ORVAN");
    EXPECT_EQ(s.sysop_last_name.str(), "KESTLE");
    EXPECT_EQ(s.bbs_name.str(), "The Lantern Yard BBS");
    EXPECT_EQ(s.pause_code.str(), "@PAUSE@");
    EXPECT_EQ(s.status_line_on, 1);
    EXPECT_EQ(s.dorinfo_color, 0);
    EXPECT_EQ(s.locked_baud, 0);
    EXPECT_EQ(s.use_fossil, 0);
    EXPECT_EQ(s.use_digi, 0);
    EXPECT_EQ(s.login_override, LoginOverride::kNone);
    EXPECT_EQ(ctl_files_read(), std::vector<std::string>{"WIREKIN.CTL"});
}

TEST_F(CtlReadFile, FileOverridesCommandLineButNotTheLoginChoice) {
    write_file("WIREKIN.CTL", crlf_lines({"COMPORT 1", "BBSTYPE DOORSYS", "LOCKBAUD 19200",
                                          "MAXTIME 30", "MAXTIME 45"}));
    // The file's port 1 and baud rate 19200 replace the 3 and 38400 given here. /L is the
    // exception: it forces bbs_type 1, although BBSTYPE DOORSYS alone would store 11.
    ctl_set_parameters({"/C3", "/B38400", "/L"});
    ctl_read("WIREKIN.CTL");
    EXPECT_EQ(door_session.com_port, 1);
    EXPECT_EQ(door_session.locked_baud, 19200);
    EXPECT_EQ(door_session.bbs_type, 1);
    EXPECT_EQ(door_session.max_time, 45);  // a later line wins
}

TEST_F(CtlReadFile, SystemLoginFromTheCommandLine) {
    write_file("WIREKIN.CTL", crlf_lines({"BBSTYPE DOORSYS"}));
    ctl_set_parameters({"/L", "/F"});
    ctl_read("WIREKIN.CTL");
    // /F comes after /L and wins, and the system login gives type 0 whatever BBSTYPE says.
    EXPECT_EQ(door_session.bbs_type, 0);
}

TEST_F(CtlReadFile, CommandLineValueStaysWithoutAFileLine) {
    write_file("WIREKIN.CTL", crlf_lines({"BBSTYPE LOCAL"}));
    ctl_set_parameters({"/B38400"});
    ctl_read("WIREKIN.CTL");
    EXPECT_EQ(door_session.locked_baud, 38400);
}

TEST_F(CtlReadFile, NameIsFoundWhateverItsCase) {
    write_file("wirekin.ctl", "BBSTYPE WWIV\n");
    ctl_read("WIREKIN.CTL");
    EXPECT_EQ(door_session.bbs_type, 5);
}

TEST_F(CtlReadFile, SuffixThenVestraFallback) {
    // The three files carry different types, 5, 7 and 14, so bbs_type tells which one was read.
    write_file("WIREKIN.CTL", "BBSTYPE WWIV\r\n");
    write_file("WIREKIN2.CTL", "BBSTYPE RBBS\r\n");
    write_file("vestra.ctl", "BBSTYPE TRIBBS\r\n");
    ctl_set_parameters({"/M2"});
    ctl_read("WIREKIN.CTL");
    EXPECT_EQ(door_session.bbs_type, 7);
    reset_config_state();
    // There is no WIREKIN3.CTL, so the fallback is vestra.ctl with type 14, not the plain
    // WIREKIN.CTL with type 5.
    ctl_set_parameters({"/M3"});
    ctl_read("WIREKIN.CTL");
    EXPECT_EQ(door_session.bbs_type, 14);
    // The list holds the name as spelled on disk. It has one entry because the reset above forgot
    // the first read.
    EXPECT_EQ(ctl_files_read(), std::vector<std::string>{"vestra.ctl"});
}

TEST_F(CtlReadFile, ControlFileInADirectory) {
    write_file("doors/Wirekin.Ctl", "BBSTYPE PCB14\r\n");
    ctl_read((dir_ / "DOORS" / "WIREKIN.CTL").string());
    EXPECT_EQ(door_session.bbs_type, 10);
}

TEST_F(CtlReadFile, LineEndsAndLineLength) {
    // Lone LF ends work; only 255 characters of a line are read; 1Ah ends the file.
    const std::string long_line = "MAXTIME" + std::string(250, ' ') + "5";
    write_file("WIREKIN.CTL",
               "STATFORE 3\nSTATBACK 2\r\n" + long_line + "\r\nBBSNAME A\x1a\r\nBBSNAME B\r\n");
    ctl_read("WIREKIN.CTL");
    EXPECT_EQ(door_session.status_fore, 3);
    EXPECT_EQ(door_session.status_back, 2);
    // The keyword and blanks fill 7 + 250 = 257 characters, so the 5 is character 258 and lies
    // beyond the 255 that are read. MAXTIME then has no value and stores 0, not the default 999.
    EXPECT_EQ(door_session.max_time, 0);
    EXPECT_EQ(door_session.bbs_name.str(), "A");
}

// The tests that end the program run it in a child process.
using CtlReadFileDeathTest = CtlReadFile;

TEST_F(CtlReadFileDeathTest, MissingFileNamesTheSuffixedName) {
    ctl_set_parameters({"/M2"});
    // The exit code is 0 even for this error, so only the screen text proves the failure. It must
    // name the file with the suffix, not the name passed in.
    EXPECT_EXIT(
        {
            dump_screen_at_exit();
            ctl_read("WIREKIN.CTL");
        },
        ::testing::ExitedWithCode(0), "ERROR: Configuration file, WIREKIN2.CTL, is missing!");
}

TEST_F(CtlReadFileDeathTest, InvalidParameterEndsWithExitCodeZero) {
    // BBSTYPE knows a fixed set of names; an unknown one ends the program and is not skipped.
    write_file("WIREKIN.CTL", crlf_lines({"BBSTYPE NOSUCH", "MAXTIME 5"}));
    EXPECT_EXIT(
        {
            dump_screen_at_exit();
            ctl_read("WIREKIN.CTL");
        },
        ::testing::ExitedWithCode(0), "ERROR: Invalid parameter");
}

TEST(CtlShowError, BellsMessageBells) {
    con_reset_for_tests();
    // Beeps are compared as a difference, so the count before the call does not matter.
    const int beeps = con_beep_count();
    ctl_show_error("Something");
    EXPECT_EQ(con_beep_count() - beeps, 4);
    // Seventeen characters are the 16 of the message and one blank, which shows that nothing
    // visible follows it.
    EXPECT_EQ(con_row_text(1).substr(0, 17), "ERROR: Something ");
    EXPECT_EQ(con_where_y(), 2);  // the bells after it wrote nothing visible
    EXPECT_EQ(con_where_x(), 1);
}

}  // namespace
