// Notes on control-file lines nothing reads: which lines are noted, and
// that a door with a keyword hook is left to decide for itself.
#include "doorkit/config/ctl_warnings.h"

#include <gtest/gtest.h>

#include "config_test_util.h"

namespace {

// The warnings are about lines of a file, so these tests need the scratch directory to write a
// WIREKIN.CTL that ctl_read can find.
class CtlWarnings : public ScratchDirTest {};

int g_hook_calls = 0;

TEST_F(CtlWarnings, OnlyKeywordsNobodyReadsAreNotedWithTheirLines) {
    write_file("WIREKIN.CTL",
               crlf_lines({"; comment", "MAXTIME 30", "BBSTPYE DOOR32", "", "LOGFILE", "IDLETIME 5",
                           "ATTACH ON", "ATTACHDIR /x", "colour", "  ;MAXTIME 10"}));
    ctl_read("WIREKIN.CTL");
    EXPECT_EQ(ctl_warnings(), (std::vector<std::string>{
                                  "WIREKIN.CTL line 3: unknown keyword BBSTPYE, line ignored",
                                  "WIREKIN.CTL line 9: unknown keyword COLOUR, line ignored",
                                  "WIREKIN.CTL line 10: unknown keyword ;MAXTIME, line ignored",
                              }));
    EXPECT_EQ(door_session.max_time, 30);
    EXPECT_EQ(door_session.bbs_type, 1);  // the misspelt BBSTYPE leaves the default
}

TEST_F(CtlWarnings, AHookTakesTheUnknownLines) {
    // The counter outlives a single test run, so it starts from 0 here.
    g_hook_calls = 0;
    door_session.ctl_keyword_hook = [] { ++g_hook_calls; };
    write_file("WIREKIN.CTL", crlf_lines({"MYGAME 1", "BBSTPYE DOOR32"}));
    ctl_read("WIREKIN.CTL");
    EXPECT_EQ(g_hook_calls, 2);
    EXPECT_TRUE(ctl_warnings().empty());
}

TEST_F(CtlWarnings, ALineAppliedOutsideAFileIsNotNoted) {
    // Clears notes that an earlier ctl_read in the same process may have left.
    ctl_forget_warnings();
    EXPECT_TRUE(ctl_apply_line("BBSTPYE DOOR32"));
    EXPECT_TRUE(ctl_warnings().empty());
}

TEST_F(CtlWarnings, EachReadStartsAfresh) {
    write_file("WIREKIN.CTL", crlf_lines({"TYPO 1"}));
    // Read twice on purpose: notes that piled up would give 2.
    ctl_read("WIREKIN.CTL");
    ctl_read("WIREKIN.CTL");
    EXPECT_EQ(ctl_warnings().size(), 1u);
}

}  // namespace
