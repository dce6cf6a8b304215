// The door log: the line format, the events a door writes, the end reason
// told by the exit code, and IDLETIME ending a wait for a key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "door_fixture.h"
#include "doorkit/door/door_log.h"

namespace {

// Gives each test its own directory and a clock frozen at 10:00:00. With the start at 9:58:30, 90
// seconds have passed, which the log must report as 1 minute, rounded down.
class DoorLogTest : public DoorTest {
  protected:
    void SetUp() override {
        DoorTest::SetUp();
        // mkdtemp writes the unique name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/wirekin-log-XXXXXX";
        dir_ = mkdtemp(pattern);
        path_ = (dir_ / "door.log").string();
        door_set_clock([] { return DoorTime{10, 0, 0}; });
        door_session.start_time = DoorTime{9, 58, 30};  // 1 whole minute used
    }
    void TearDown() override {
        // The log is closed before its directory is removed, and the base fixture is taken down
        // last, the reverse of SetUp.
        door_log_close();
        std::filesystem::remove_all(dir_);
        DoorTest::TearDown();
    }
    std::string log_text() const {
        // Opens the file afresh at each call, so the result holds only what has reached the file
        // by then.
        std::ifstream in(path_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::filesystem::path dir_;
    std::string path_;
};

TEST(DoorLogFormat, TimeNodeAndOneLineWhateverTheText) {
    EXPECT_EQ(door_log_format("2026-12-24T03:50:12+01:00", 3, "start x"),
              "2026-12-24T03:50:12+01:00 node 3 start x\n");
    // CR, LF and DEL each turn into a question mark, so a text with line breaks still takes one
    // log line. The literal is split after \x7f because D is a hex digit and would be read as part
    // of the escape.
    EXPECT_EQ(door_log_format("T", 1,
                              "caller A\rB\nC\x7f"
                              "D"),
              "T node 1 caller A?B?C?D\n");
    // The current time cannot be compared with a fixed text, so only its shape is checked,
    // including a signed offset such as +01:00.
    EXPECT_TRUE(std::regex_match(door_log_time_now(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")));
}

TEST_F(DoorLogTest, AppendsToWhatIsThereAndReportsTheEnd) {
    // The temporary stream closes at the end of the statement, so the old line is in the file
    // before the log is opened.
    std::ofstream(path_) << "older line\n";
    door_session.node_number = 4;
    door_session.user_first_name = "ANN";
    door_session.user_last_name = "LEE";
    door_log_open(path_);
    ASSERT_TRUE(door_log_is_open());
    door_log_start("fd:7", "door32.sys");
    // An empty reason counts as none set, which leaves the wording to the exit code: 255 gives
    // "Break".
    door_log_set_end_reason("");
    door_log_end(255);
    door_log_end(0);  // written once
    const std::string text = log_text();
    EXPECT_EQ(text.substr(0, 11), "older line\n");
    EXPECT_NE(text.find(" node 4 start "), std::string::npos) << text;
    EXPECT_NE(text.find(", caller ANN LEE, line fd:7, drop file door32.sys\n"), std::string::npos);
    EXPECT_NE(text.find(" node 4 end Break, exit code 255, 1 minutes used\n"), std::string::npos);
    // The older line, the start and one end make three; a second end line would make four.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST_F(DoorLogTest, ReasonFromTheExitCodeUnlessOneWasSet) {
    // 0 and -1 both read as normal, and for -1 the exit code is left out of the line. 143 is 128 +
    // 15, hence signal 15. In the last row the reason that was set wins over code 0.
    const std::vector<std::tuple<const char*, int, const char*>> cases = {
        {"", 0, "end normal, exit code 0,"},
        {"", -1, "end normal, 1 minutes used"},
        {"", 2, "end run-time error 2, exit code 2,"},
        {"", 143, "end signal 15, exit code 143,"},
        {"carrier lost", 0, "end carrier lost, exit code 0,"},
    };
    for (const auto& [reason, code, want] : cases) {
        // Without this an end line from an earlier row could satisfy the search. On the first pass
        // there is no file yet, which remove accepts.
        std::filesystem::remove(path_);
        door_log_open(path_);
        door_log_start("local", "");
        door_log_set_end_reason(reason);
        door_log_end(code);
        EXPECT_NE(log_text().find(want), std::string::npos) << log_text();
    }
}

TEST_F(DoorLogTest, SysopTimeKeysAndEjectAreLogged) {
    door_session.time_left = 30;
    door_log_open(path_);
    std::uint8_t c = 0;
    // The minute already used counts: 30 - 1 + 5 gives the 34 in the log, and the two F8 steps
    // bring it to 29 and then 24.
    door_sysop_key(7, c);
    door_sysop_key(8, c);
    door_sysop_key(8, c);
    // The eject ends a child process, but its line goes to the same file on disk, so the parent
    // can read it below.
    EXPECT_EXIT(door_sysop_key(10, c), ::testing::ExitedWithCode(0), "");
    const std::string text = log_text();
    EXPECT_NE(text.find(" sysop time +5 minutes, 34 left\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" sysop time -5 minutes, 24 left\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" sysop eject\n"), std::string::npos) << text;
}

TEST_F(DoorLogTest, StartUpFailureBeforeTheStartUsedNoMinutes) {
    // Replaces the fixture's start time. Counted as midnight it would give 600 minutes at 10:00,
    // while the line must say 0.
    door_session.start_time = DoorTime{};  // not taken yet
    door_log_open(path_);
    door_log_set_end_reason("start-up failed: Invalid parameter");
    door_log_end(0);
    EXPECT_NE(log_text().find(" end start-up failed: Invalid parameter, exit code 0, 0 minutes "
                              "used\n"),
              std::string::npos)
        << log_text();
}

TEST_F(DoorLogTest, UnopenableLogIsReportedOnceAndTheDoorGoesOn) {
    testing::internal::CaptureStderr();
    // The directory "missing" is not created, so the open fails. The capture has to begin before
    // this call to catch the message.
    door_log_open((dir_ / "missing" / "door.log").string());
    door_log_event("dropped");
    door_log_end(0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(door_log_is_open());
    EXPECT_NE(err.find("cannot open the door log"), std::string::npos) << err;
    // One line in all: the event and the end that follow the failed open add no message of their
    // own.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

// The clock jumps by a minute between polls: the wait ends at the first
// check after IDLETIME, with the notice on both sides and exit code 0.
TEST_F(DoorLogTest, IdleTimeEndsTheWaitForAKey) {
    door_session.idle_time = 30;
    EXPECT_EXIT(
        {
            door_log_open(path_);
            door_set_clock([] {
                // The static counter lives on between calls, so each reading is 60 seconds after
                // the one before, and a single step already passes the limit of 30.
                static std::uint16_t minute = 0;
                return DoorTime{10, minute++, 0};
            });
            con_add_exit_proc([] {
                // The end line is written by the exit procedure, with the exit code known by then;
                // the parent finds it in the file afterwards.
                door_log_end(con_exit_code());
                fprintf(stderr, "[%s]\n", fake_line.sent.c_str());
            });
            std::uint8_t key = 0;
            door_wait_key(key);
        },
        ::testing::ExitedWithCode(0), "\\[\r\nNo input for 30 seconds, returning to BBS.\r\n\\]");
    EXPECT_NE(log_text().find("end idle, exit code 0"), std::string::npos) << log_text();
}

TEST_F(DoorLogTest, IdleTimeOffOrAKeyInTimeKeepsTheDoor) {
    // With a frozen clock no idle time adds up, so even a limit of 1 second is not reached,
    // however many checks are made.
    door_set_clock([] { return DoorTime{10, 0, 0}; });
    door_session.idle_time = 1;
    fake_line.incoming.push_back('k');
    fake_line.ready_after = 500;  // the key comes after several checks at the same second
    std::uint8_t key = 0;
    door_wait_key(key);
    EXPECT_EQ(key, 'k');
}

}  // namespace
