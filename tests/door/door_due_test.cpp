// The key wait's time-slice release sleeps until input or what the door has
// due: a quiet wait asks for a sleep without end, the status clock still
// ticks each second, the time limit and IDLETIME end the door at their
// moment, and keys and carrier loss act at the first poll after a wake.
// The sleeps are the console's test sleeps: each one moves the door's clock
// on by the seconds it asked for, rounded up, as a real sleep would have.

#include <algorithm>
#include <functional>
#include <vector>

#include "doorkit/door/door_due.h"
#include "doorkit/door/door_env.h"
#include "status_test_util.h"

namespace {

// Every sleep a release asked for (-1: without end), and what the test lets
// happen while it "sleeps".
std::vector<int> sleeps;
std::function<void(int)> while_asleep;

void counting_sleep(int ms) {
    sleeps.push_back(ms);
    if (ms > 0) {
        const int seconds = (ms + 999) / 1000;
        for (int i = 0; i < seconds; ++i) {
            DoorTime& t = status_now;
            if (++t.second == 60) {
                t.second = 0;
                ++t.minute;
            }
        }
    }
    if (while_asleep) while_asleep(ms);
}

std::string clock_text() {
    return local_text(25, 74, 79);
}

class DoorDueTest : public StatusTest {
  protected:
    void SetUp() override {
        StatusTest::SetUp();
        com_set_driver_ops(ComDriver::Internal, &kFakeOps);
        sleeps.clear();
        while_asleep = nullptr;
        con_set_sleep(counting_sleep);
        door_session.status_line_on = 0;
        door_session.idle_time = 0;
    }
    static std::uint8_t read_one() {
        std::uint8_t key = 0;
        door_read_key(key);
        return key;
    }
};
using DoorDueDeathTest = DoorDueTest;

TEST_F(DoorDueTest, AQuietWaitWithNothingDueSleepsWithoutEnd) {
    fake_line.ready_after = 450;  // the caller's key shows up at the 451st poll
    fake_line.incoming.push_back('k');
    EXPECT_EQ(read_one(), 'k');
    EXPECT_EQ(sleeps, (std::vector<int>{-1, -1, -1, -1})) << "one release per 100 polls";
    EXPECT_EQ(status_now.second, 0);
}

TEST_F(DoorDueTest, ReleasesOutsideTheKeyWaitStayShort) {
    door_release_time_slice();  // as the start-up report and the eject make it
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_GT(sleeps[0], 0);
    EXPECT_LE(sleeps[0], 10);
}

TEST_F(DoorDueTest, TheStatusClockTicksEachSecondItSleeps) {
    door_session.status_line_on = 1;
    std::vector<std::string> shown;
    while_asleep = [&shown](int) {
        shown.push_back(clock_text());
        if (shown.size() == 4) fake_line.incoming.push_back('k');
    };
    EXPECT_EQ(read_one(), 'k');
    EXPECT_EQ(shown, (std::vector<std::string>{"60:00 ", "59:59 ", "59:58 ", "59:57 "}));
    for (int ms : sleeps) {
        EXPECT_GT(ms, 0) << "a shown clock always has its next second due";
        EXPECT_LE(ms, 1000);
    }
}

// What the door had reached when it ended, for the death-test regex.
void report_end() {
    std::string notice;
    for (int y = 1; y <= 25; ++y)
        if (con_row_text(y).find("returning to BBS") != std::string::npos) notice = con_row_text(y);
    std::fprintf(stderr, "[%s] ended at %02d:%02d:%02d after %zu sleeps\n",
                 notice.substr(0, notice.find_last_not_of(' ') + 1).c_str(), status_now.hour,
                 status_now.minute, status_now.second, sleeps.size());
}

TEST_F(DoorDueDeathTest, TheTimeLimitEndsTheDoorAtItsMinute) {
    door_session.status_line_on = 1;
    door_session.time_left = 2;
    door_session.timeout_threshold = 1;
    door_session.enforce_time_limit = 1;
    status_now = {10, 1, 57};
    EXPECT_EXIT(
        {
            con_add_exit_proc(report_end);
            read_one();
        },
        ::testing::ExitedWithCode(0), "ended at 10:02:00 after 3 sleeps");
}

TEST_F(DoorDueDeathTest, IdleTimeEndsTheWaitAtItsDeadlineInOneLongSleep) {
    door_session.idle_time = 30;
    status_now = {10, 0, 0};
    EXPECT_EXIT(
        {
            con_add_exit_proc(report_end);
            read_one();
        },
        ::testing::ExitedWithCode(0),
        "\\[No input for 30 seconds, returning to BBS.\\] ended at 10:00:31 after 1 sleeps");
}

TEST_F(DoorDueTest, KeysActAtTheFirstPollAfterTheWake) {
    // The release is made at a count of 99; the poll after the wake counts 100.
    struct WakeCase {
        const char* name;
        std::function<void()> arrive;
        std::uint8_t key;
        int polls_after;  // polls from the release to the key handed out
    };
    const WakeCase cases[] = {
        {"caller key", [] { fake_line.incoming.push_back('c'); }, 'c', 2},
        {"local key", [] { con_feed_keys("l"); }, 'l', 2},
        {"F7 acts in the first poll, its key in the next", [] { con_feed_keys(fkey(7) + "x"); },
         'x', 3},
    };
    for (const auto& c : cases) {
        SetUp();
        int polls_at_sleep = -1;
        while_asleep = [&](int) {
            polls_at_sleep = door_session.idle_polls;
            c.arrive();
        };
        EXPECT_EQ(read_one(), c.key) << c.name;
        EXPECT_EQ(sleeps.size(), 1u) << c.name;
        EXPECT_EQ(polls_at_sleep, 99) << c.name;
        EXPECT_EQ(door_session.idle_polls, polls_at_sleep + c.polls_after) << c.name;
    }
    EXPECT_EQ(door_session.time_adjust, 5) << "F7 acted in the same poll";
}

TEST_F(DoorDueDeathTest, CarrierLossActsAtTheFirstPollAfterTheWake) {
    EXPECT_EXIT(
        {
            while_asleep = [](int) {
                fake_line.carrier = false;
                fake_line.carrier_tests = 0;
            };
            con_add_exit_proc([] {
                report_end();
                std::fprintf(stderr, "carrier tests after the wake: %ld\n",
                             fake_line.carrier_tests);
            });
            read_one();
        },
        ::testing::ExitedWithCode(0),
        "\\[Carrier Dropped, returning to BBS.\\] ended at 10:00:00 after 1 sleeps\n"
        "carrier tests after the wake: 1");
}

}  // namespace
