// The control file: every keyword, invalid values, field limits, the hook.

#include "doorkit/config/ctl_read.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "config_test_util.h"
#include "doorkit/config/ctl_check.h"

namespace {

using Check = std::function<void(const DoorSession&)>;

// One row of the keyword table: a control-file line and the check run on the session after that
// line. The check gets the whole session, so a row can look at several fields, as the PORT rows do
// with address and IRQ.
struct LineCase {
    const char* line;
    Check check;
};

// Applies one line to a fresh session that holds the defaults, so a row can't pass on what an
// earlier row left behind. ASSERT_TRUE returns from this helper only; the caller still goes on to
// its own check.
void apply_after_defaults(std::string_view line) {
    reset_config_state();
    ctl_set_defaults();
    ASSERT_TRUE(ctl_apply_line(line)) << line;
}

// Keywords and named values match in either case, while free text such as a name keeps its case
// and inner blanks and loses the outer ones. Numbers out of range go two ways. IDLETIME is held to
// its limits: -5 gives 0 and 99999 gives 65535. MAXTIME and COMPORT wrap to their field's width:
// 70000 - 65536 = 4464, -1 becomes 65535, and 257 - 256 = 1. A missing or unreadable number counts
// as 0, and the line is still accepted.
TEST(CtlApplyLine, EveryKeyword) {
    const std::vector<LineCase> cases = {
        {"SYSOPFIRST john", [](auto& s) { EXPECT_EQ(s.sysop_first_name.str(), "john"); }},
        {"SYSOPLAST  van  Dyke ", [](auto& s) { EXPECT_EQ(s.sysop_last_name.str(), "van  Dyke"); }},
        {"BBSNAME  My  Board  ", [](auto& s) { EXPECT_EQ(s.bbs_name.str(), "My  Board"); }},
        {"PAUSECODE [more]", [](auto& s) { EXPECT_EQ(s.pause_code.str(), "[more]"); }},
        {"bbstype doorsys", [](auto& s) { EXPECT_EQ(s.bbs_type, 11); }},
        {"BBSTYPE LOCAL", [](auto& s) { EXPECT_EQ(s.bbs_type, 1); }},
        {"BBSTYPE QUICK", [](auto& s) { EXPECT_EQ(s.bbs_type, 3); }},
        {"BBSTYPE PCB12", [](auto& s) { EXPECT_EQ(s.bbs_type, 4); }},
        {"BBSTYPE WWIV", [](auto& s) { EXPECT_EQ(s.bbs_type, 5); }},
        {"BBSTYPE PCB15", [](auto& s) { EXPECT_EQ(s.bbs_type, 6); }},
        {"BBSTYPE RBBS", [](auto& s) { EXPECT_EQ(s.bbs_type, 7); }},
        {"BBSTYPE Phoenix", [](auto& s) { EXPECT_EQ(s.bbs_type, 8); }},
        {"BBSTYPE DORINFO1", [](auto& s) { EXPECT_EQ(s.bbs_type, 9); }},
        {"BBSTYPE PCB14", [](auto& s) { EXPECT_EQ(s.bbs_type, 10); }},
        {"BBSTYPE SPITFIRE", [](auto& s) { EXPECT_EQ(s.bbs_type, 12); }},
        {"BBSTYPE 2am", [](auto& s) { EXPECT_EQ(s.bbs_type, 13); }},
        {"BBSTYPE TRIBBS extra words", [](auto& s) { EXPECT_EQ(s.bbs_type, 14); }},
        {"BBSTYPE door32", [](auto& s) { EXPECT_EQ(s.bbs_type, 15); }},
        {"IDLETIME 300", [](auto& s) { EXPECT_EQ(s.idle_time, 300); }},
        {"IDLETIME -5", [](auto& s) { EXPECT_EQ(s.idle_time, 0); }},
        {"IDLETIME 99999", [](auto& s) { EXPECT_EQ(s.idle_time, 65535); }},
        {"ATTACH off", [](auto& s) { EXPECT_EQ(s.attach_off, 1); }},
        {"ATTACH ON", [](auto& s) { EXPECT_EQ(s.attach_off, 0); }},
        {"ATTACHDIR /Run/Wirekin Doors",
         [](auto& s) { EXPECT_EQ(s.attach_dir.str(), "/Run/Wirekin Doors"); }},
        {"STATUS off", [](auto& s) { EXPECT_EQ(s.status_line_on, 0); }},
        {"STATUS ON", [](auto& s) { EXPECT_EQ(s.status_line_on, 1); }},
        {"DIGI", [](auto& s) { EXPECT_EQ(s.use_digi, 1); }},
        {"FOSSIL YES",
         [](auto& s) {
             // Both keywords turn use_fossil on; com_xfossil alone tells FOSSIL from XFOSSIL.
             EXPECT_EQ(s.use_fossil, 1);
             EXPECT_FALSE(com_xfossil);
         }},
        {"xfossil",
         [](auto& s) {
             EXPECT_EQ(s.use_fossil, 1);
             EXPECT_TRUE(com_xfossil);
         }},
        {"LOCKBAUD 38400", [](auto& s) { EXPECT_EQ(s.locked_baud, 38400); }},
        {"PORT1 3F8 4",
         [](auto& s) {
             // The address is hexadecimal without a prefix.
             EXPECT_EQ(s.port_address[1], 0x3F8);
             EXPECT_EQ(s.port_irq[1], 4);
         }},
        {"port3 3e8 $A",
         [](auto& s) {
             // The IRQ takes a $ prefix for hexadecimal, so $A is 10.
             EXPECT_EQ(s.port_address[3], 0x3E8);
             EXPECT_EQ(s.port_irq[3], 10);
         }},
        {"PORT4 2E8 5",
         [](auto& s) {
             EXPECT_EQ(s.port_address[4], 0x2E8);
             EXPECT_EQ(s.port_irq[4], 5);
         }},
        {"PORT2 2E8",
         [](auto& s) {
             // A line without an IRQ is accepted and leaves it 0.
             EXPECT_EQ(s.port_address[2], 0x2E8);
             EXPECT_EQ(s.port_irq[2], 0);
         }},
        {"PORT1 $3F8 4",
         [](auto& s) {
             // The address doesn't take the $ prefix that the IRQ does: it becomes 0, and the IRQ
             // after it is still read.
             EXPECT_EQ(s.port_address[1], 0);
             EXPECT_EQ(s.port_irq[1], 4);
         }},
        {"STATFORE 14", [](auto& s) { EXPECT_EQ(s.status_fore, 14); }},
        {"STATBACK $4", [](auto& s) { EXPECT_EQ(s.status_back, 4); }},
        {"MAXTIME 70000", [](auto& s) { EXPECT_EQ(s.max_time, 4464); }},
        {"MAXTIME -1", [](auto& s) { EXPECT_EQ(s.max_time, 65535); }},
        {"MAXTIME", [](auto& s) { EXPECT_EQ(s.max_time, 0); }},
        {"MONO", [](auto& s) { EXPECT_EQ(s.local_color, 0); }},
        {"COLOR", [](auto& s) { EXPECT_EQ(s.local_color, 1); }},
        {"COLOR1", [](auto& s) { EXPECT_EQ(s.dorinfo_color, 1); }},
        {"COMPORT 257", [](auto& s) { EXPECT_EQ(s.com_port, 1); }},
        {"COMPORT two", [](auto& s) { EXPECT_EQ(s.com_port, 0); }},
        {"COMPORT 2 ", [](auto& s) { EXPECT_EQ(s.com_port, 2); }},
    };
    for (const auto& c : cases) {
        // The checks are lambdas in the table, so a failure needs the trace to show which control
        // line it belongs to.
        SCOPED_TRACE(c.line);
        apply_after_defaults(c.line);
        c.check(door_session);
    }
}

// Keywords that choose from a list of names refuse any other word, and a false result is how the
// line reports that. BBSTYPE 11 fails although 11 is the number DOORSYS is stored as: only the
// name is accepted.
TEST(CtlApplyLine, InvalidValuesStopTheReading) {
    for (const char* line :
         {"BBSTYPE FIDO", "BBSTYPE", "STATUS YES", "STATUS", "BBSTYPE 11", "ATTACH NO"}) {
        reset_config_state();
        EXPECT_FALSE(ctl_apply_line(line)) << line;
    }
}

TEST(CtlApplyLine, ValuesAreCutToTheirFields) {
    // Longer than each of the limits below (30, 70 and 80), so each value has to be cut.
    const std::string long_text(100, 'x');
    apply_after_defaults("BBSNAME " + long_text);
    EXPECT_EQ(door_session.bbs_name.str(), std::string(70, 'x'));
    apply_after_defaults("SYSOPFIRST " + long_text);
    EXPECT_EQ(door_session.sysop_first_name.str(), std::string(30, 'x'));
    apply_after_defaults("PAUSECODE " + long_text);
    EXPECT_EQ(door_session.pause_code.str(), std::string(80, 'x'));  // the rest is cut to 80
}

// The hook captures nothing, so it leaves its record here for the test to read.
std::vector<std::string> g_hook_calls;

TEST(CtlApplyLine, UnknownKeywordsGoToTheHook) {
    // The defaults are left out on purpose of the check at the end: bbs_type stays at the fresh
    // session's 0, and a type set by the tabbed line would show.
    reset_config_state();
    door_session.ctl_keyword_hook = [] {
        // The custom fields hold the current line only and are overwritten by the next, so they
        // are copied during the call. The bars keep empty fields visible in the comparison.
        g_hook_calls.push_back(door_session.ctl_custom_keyword.str() + "|" +
                               door_session.ctl_custom_value.str() + "|" +
                               door_session.ctl_custom_line.str());
    };
    g_hook_calls.clear();
    for (const char* line : {"BBSTYPE\tDOORSYS", "  ;MAXTIME 10", " ;MAXTIME 10", "  ",
                             "MYKEY  Some Value  ", "FOSSILS"}) {
        ASSERT_TRUE(ctl_apply_line(line));
    }
    // Ten characters over the 80 that the keyword field keeps.
    const std::string long_key(90, 'k');
    ASSERT_TRUE(ctl_apply_line(long_key + " v"));
    // Seven lines make five calls: the blank line and one of the two ;MAXTIME lines never reach
    // the hook. The value is the first word in upper case, while the custom line keeps the case of
    // everything after the keyword, so "Some Value" gives SOME and Some Value. A tab doesn't end a
    // keyword.
    const std::vector<std::string> expected = {"BBSTYPE\tDOORSYS||", ";MAXTIME|10|10",
                                               "MYKEY|SOME|Some Value", "FOSSILS||",
                                               std::string(80, 'K') + "|V|v"};
    EXPECT_EQ(g_hook_calls, expected);
    EXPECT_EQ(door_session.bbs_type, 0);  // the tab made it no BBSTYPE line
}

TEST(CtlApplyLine, UnknownKeywordWithoutHookHasNoOtherEffect) {
    reset_config_state();
    ctl_set_defaults();
    // The report serves as a snapshot of the configuration, which saves comparing the fields one
    // by one.
    const std::string before = ctl_check_report();
    ASSERT_TRUE(ctl_apply_line("WHATEVER 12 34"));
    EXPECT_EQ(door_session.ctl_custom_keyword.str(), "WHATEVER");
    // The custom fields are filled even without a hook. They are emptied again so that the
    // comparison is about other changes only.
    door_session.ctl_custom_keyword = "";
    door_session.ctl_custom_value = "";
    door_session.ctl_custom_line = "";
    EXPECT_EQ(ctl_check_report(), before);
}

// An empty suffix leaves the name alone, a path in front is kept, and a name without an extension
// gets the suffix at its end.
TEST(CtlFileName, SuffixGoesBeforeTheExtension) {
    reset_config_state();
    EXPECT_EQ(ctl_file_name("WIREKIN.CTL"), "WIREKIN.CTL");
    door_session.ctl_name_suffix = "2";
    EXPECT_EQ(ctl_file_name("WIREKIN.CTL"), "WIREKIN2.CTL");
    door_session.ctl_name_suffix = "AB";
    EXPECT_EQ(ctl_file_name("C:\\DOORS\\WIREKIN.CTL"), "C:\\DOORS\\WIREKINAB.CTL");
    EXPECT_EQ(ctl_file_name("DOOR"), "DOORAB");
}

}  // namespace
