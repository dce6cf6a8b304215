// The console's waits: what the tests' sleep stands in for, the wait hook
// around a delay, and the poll of the caller's descriptors.

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "tests/console/console_test_util.h"

namespace {

std::vector<bool> g_hook_calls;

int record_hook(bool endless) {
    g_hook_calls.push_back(endless);
    return -1;
}

class WaitTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        g_hook_calls.clear();
    }
    void TearDown() override { con_set_wait_hook(nullptr); }
};

TEST_F(WaitTest, DelaysPassAtOnceAndAreCountedWithTheHookRunFirst) {
    EXPECT_EQ(con_set_wait_hook(record_hook), nullptr);
    con_delay(2000);
    con_delay(0);
    con_delay(15);
    EXPECT_EQ(con_slept_ms(), 2015);
    EXPECT_EQ(g_hook_calls, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(con_set_wait_hook(nullptr), record_hook);
}

// A wait with nothing to watch is a sleep; one with descriptors polls them.
TEST_F(WaitTest, WaitsGiveTheReadyDescriptorsLikePoll) {
    EXPECT_EQ(con_wait(nullptr, 0, 10), 0);
    EXPECT_EQ(con_slept_ms(), 10);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLOUT, 0}};
    EXPECT_EQ(con_wait(p, 1, 0), 0);
    EXPECT_EQ(con_wait(p, 2, 1000), 1);
    EXPECT_EQ(p[1].revents, POLLOUT);
    ASSERT_EQ(::write(fds[1], "k", 1), 1);
    EXPECT_EQ(con_wait(p, 1, -1), 1);
    EXPECT_EQ(p[0].revents, POLLIN);
    EXPECT_EQ(con_slept_ms(), 10);  // descriptors to watch: a real poll
    ::close(fds[0]);
    ::close(fds[1]);
}

// A signal that is no ending (a resume, a resize) coming after the caller
// looked at its flags and before the wait emptied the wake-up pipe still
// ends the wait at once, once; the wait after it waits again.
TEST_F(WaitTest, AWakeJustBeforeTheWaitIsNotLost) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pollfd p{fds[0], POLLIN, 0};
    con_wake_from_signal();  // what a handler does
    errno = 0;
    EXPECT_EQ(con_wait(&p, 1, 2000), -1);
    EXPECT_EQ(errno, EINTR);
    EXPECT_EQ(con_wait(&p, 1, 50), 0);
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace
