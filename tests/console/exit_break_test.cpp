// Exit procedures, con_exit, Break and the run-time error report.

#include <cstdio>

#include "common/dos_error.h"
#include "tests/console/console_test_util.h"

namespace {

using ExitTest = ConsoleTest;

// These tests cover how a console program ends and how its keys and clock are read. Exit
// procedures leave marks on standard error, which the parent process matches together with the
// exit code, since the endings happen in a child. A requested Break or the end of input leads to
// code 255, while a run-time error uses its own number.
void proc_first() {
    std::fputs("first\n", stderr);
}
void proc_second() {
    std::fputs("second\n", stderr);
}
// The child's screen is lost when it ends, so its first two rows are copied to standard error for
// the parent to match.
void proc_screen() {
    std::fprintf(stderr, "row1=[%s]\n", row(1).c_str());
    std::fprintf(stderr, "row2=[%s]\n", row(2).c_str());
}

// The tests that end the program run it in a child process.
using ExitDeathTest = ExitTest;

TEST_F(ExitDeathTest, ExitProceduresRunLastInstalledFirst) {
    EXPECT_EXIT(
        {
            con_add_exit_proc(proc_first);
            con_add_exit_proc(proc_second);
            con_exit(3);
        },
        ::testing::ExitedWithCode(3), "second\nfirst\n");
}

// Returning from main has the effect of calling std::exit, so that call stands in for it here;
// con_exit is not needed for the procedures to run.
TEST_F(ExitDeathTest, ExitProceduresRunWhenMainReturns) {
    EXPECT_EXIT(
        {
            con_add_exit_proc(proc_first);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "first\n");
}

// The queued abc must not be echoed, and the ^C follows directly after the text already on the
// row. The later write leaves no trace on either row.
TEST_F(ExitDeathTest, BreakDiscardsKeysWritesCaretCAndExits255) {
    EXPECT_EXIT(
        {
            con_add_exit_proc(proc_screen);
            con_write("busy");
            con_feed_keys("abc");
            con_request_break();
            con_write("never shown");
        },
        ::testing::ExitedWithCode(255), "row1=\\[busy\\^C\\]\nrow2=\\[\\]\n");
}

// A key is already waiting, but the Break goes first: the read must not return x, or the child
// would reach the exit with code 0.
TEST_F(ExitDeathTest, BreakIsActedOnByTheNextKeyRead) {
    EXPECT_EXIT(
        {
            con_feed_keys("x");
            con_request_break();
            con_read_key();
            std::exit(0);
        },
        ::testing::ExitedWithCode(255), "");
}

// No keys were fed, so the line read meets the end of input and ends the program instead of
// returning an empty line.
TEST_F(ExitDeathTest, EndOfInputActsAsBreak) {
    EXPECT_EXIT(
        {
            con_add_exit_proc(proc_screen);
            con_write("Name: ");
            con_read_line();
            std::exit(0);
        },
        ::testing::ExitedWithCode(255), "row1=\\[Name: \\^C\\]");
}

TEST_F(ExitTest, KeyPressedAtEndOfInputLetsTheReadBreak) {
    EXPECT_FALSE(con_key_pressed());  // headless: nothing typed, more may be fed
    con_feed_keys("k");
    // The check only looks: the key stays queued for the read below.
    EXPECT_TRUE(con_key_pressed());
    EXPECT_EQ(con_read_key(), 'k');
}

// The expected text also fixes the order. The report goes on a fresh row below the unfinished one,
// the exit procedure then sees it there, and the plain copy on standard error comes last.
TEST_F(ExitDeathTest, RuntimeErrorShowsOnScreenRunsExitProcsAndRepeatsOnStderr) {
    EXPECT_EXIT(
        {
            con_init();
            con_add_exit_proc(proc_screen);
            con_write("Working");
            runtime_error(2, "PLAYER.DAT", "open");
        },
        ::testing::ExitedWithCode(2),
        "row1=\\[Working\\]\nrow2=\\[Runtime error 2 at PLAYER.DAT \\(open\\).\\]\n"
        "Runtime error 2 at PLAYER.DAT \\(open\\).\n");
}

TEST_F(ExitTest, ExtendedKeysReadAsZeroThenScanCode) {
    // The length is given because the string starts with a zero byte, which would otherwise end it
    // at once. The semicolon is character 59, the second value read.
    con_feed_keys(std::string("\0;x", 3));
    EXPECT_EQ(con_read_key(), 0);
    EXPECT_EQ(con_read_key(), 59);
    EXPECT_EQ(con_read_key(), 'x');
}

TEST_F(ExitTest, ClockIsLocalTime) {
    const ConClock c = con_clock();
    EXPECT_GE(c.hour, 0);
    EXPECT_LT(c.hour, 24);
    EXPECT_LT(c.minute, 60);
    // The limit is 61 because a clock may show second 60 during a leap second.
    EXPECT_LT(c.second, 61);
    EXPECT_LT(c.hundredths, 100);
}

}  // namespace
