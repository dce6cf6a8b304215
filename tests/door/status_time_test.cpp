// The time limit: the status refresh ends the door with exit code 0 and an
// empty line to both sides once fewer than one minute is left.

#include "status_test_util.h"

namespace {

using StatusTimeTest = StatusTest;
using StatusTimeDeathTest = StatusTest;

// What the caller got, with CR and LF made visible for the death-test regex.
void report_at_exit() {
    // Runs in the death test's child process, whose memory the test cannot see, so the result has
    // to go out through stderr for the regex to match.
    std::string shown;
    for (char c : fake_line.sent) {
        if (c == '\r')
            shown += "<CR>";
        else if (c == '\n')
            shown += "<LF>";
        else
            shown.push_back(c);
    }
    bool local_notice = false;
    for (int y = 1; y <= 25; ++y) {
        if (con_row_text(y).find("(*** Time limit exceeded ***)") != std::string::npos)
            local_notice = true;
    }
    std::fprintf(stderr, "sent=[%s] local-notice=%s row=%d\n", shown.c_str(),
                 local_notice ? "yes" : "no", con_where_y());
}

struct LimitCase {
    const char* name;
    std::int16_t time_left;
    int f8_presses;
    DoorTime now;
    bool ends;
};

TEST_F(StatusTimeDeathTest, RefreshEndsTheDoorWhenTheTimeIsUsed) {
    // The cases sit on both sides of the limit: with 0:01 left the door goes on, with 0:00 it
    // ends. F8 takes five minutes a press, so 11 presses leave 5 of 60 and 12 leave none.
    const LimitCase cases[] = {
        {"1 minute, 59 s used", 1, 0, {10, 0, 59}, false},
        {"1 minute, 1 min used", 1, 0, {10, 1, 0}, true},
        {"0 minutes, nothing used", 0, 0, {10, 0, 0}, true},
        {"60 minutes, 11 x F8", 60, 11, {10, 0, 0}, false},
        {"60 minutes, 12 x F8", 60, 12, {10, 0, 0}, true},
        {"60 minutes, 59:59 used", 60, 0, {10, 59, 59}, false},
        {"60 minutes, 60:00 used", 60, 0, {11, 0, 0}, true},
    };
    for (const auto& c : cases) {
        SetUp();
        door_session.time_left = c.time_left;
        std::uint8_t key = 0;
        for (int i = 0; i < c.f8_presses; ++i) door_sysop_key(8, key);
        status_now = c.now;
        if (c.ends) {
            // The block runs in a child process, so the loop survives the exit, and the report is
            // registered only there. The brackets in the pattern leave no room for other bytes
            // sent.
            EXPECT_EXIT(
                {
                    con_add_exit_proc(report_at_exit);
                    door_status_line();
                },
                ::testing::ExitedWithCode(0), "sent=\\[<CR><LF>\\] local-notice=no")
                << c.name;
        } else {
            door_status_line();
            EXPECT_EQ(take_sent(), "") << c.name;
            EXPECT_EQ(con_row_text(25).substr(0, 10), "JOHN SMITH") << c.name;
        }
    }
}

TEST_F(StatusTimeDeathTest, TimeLimitMessageWhenSwitchedOn) {
    door_session.time_left = 0;
    // The message goes out first, then the same empty line as without it, and it must also stand
    // on the local screen.
    door_session.show_timeout_message = 1;
    EXPECT_EXIT(
        {
            con_add_exit_proc(report_at_exit);
            door_status_line();
        },
        ::testing::ExitedWithCode(0),
        "sent=\\[\\(\\*\\*\\* Time limit exceeded \\*\\*\\*\\)<CR><LF><CR><LF>\\] "
        "local-notice=yes");
}

TEST_F(StatusTimeDeathTest, TwelveF8PressesEndTheDoorAtTheNextRefreshOfTheKeyWait) {
    // The key wait refreshes only with the line on. If door_read_key returned instead, the test
    // would fail, because EXPECT_EXIT demands that the block exits.
    door_session.status_line_on = 1;
    std::string keys;
    for (int i = 0; i < 12; ++i) keys += fkey(8);
    EXPECT_EXIT(
        {
            con_add_exit_proc(report_at_exit);
            script = {local_keys(keys)};
            std::uint8_t key = 0;
            door_read_key(key);
        },
        ::testing::ExitedWithCode(0), "sent=\\[<CR><LF>\\]");
}

TEST_F(StatusTimeTest, NoEndingWithoutEnforcementOrRefresh) {
    door_session.time_left = 0;
    door_session.enforce_time_limit = 0;
    door_status_line();
    EXPECT_EQ(local_text(25, 74, 78), "0:00 ");
    // With 30 seconds used this is -3:30, or -4 whole minutes plus 30 seconds; as unsigned 16-bit,
    // -4 reads 65536 - 4 = 65532.
    door_session.time_left = -3;
    door_session.status_redraw = 1;
    status_now = {10, 0, 30};
    door_status_line();
    EXPECT_EQ(local_text(25, 74, 80), "65532: ") << "unsigned 16-bit, cut before column 80";
    // A scroll would have lifted the status row into row 24.
    EXPECT_EQ(con_row_text(24), std::string(80, ' ')) << "the screen did not scroll";
    EXPECT_EQ(take_sent(), "");
    // With the status line off the key wait never refreshes, so time never runs out.
    door_session.enforce_time_limit = 1;
    door_session.status_line_on = 0;
    // The time is still negative and the limit enforced again, so a single refresh would end the
    // process; getting k back shows there was none.
    script = {local_keys("k")};
    std::uint8_t key = 0;
    door_read_key(key);
    EXPECT_EQ(key, 'k');
}

}  // namespace
