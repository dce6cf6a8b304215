// door_start against a recording comm driver: what a local session leaves
// alone, what a remote one sends and sets, the RIP probe and the exit procedure.
#include "doorkit/door/door_start.h"

#include <gtest/gtest.h>

#include <deque>

#include "config_test_util.h"
#include "doorkit/door/door.h"
#include "drop_test_util.h"

namespace {

// Runs the door's start-up and exit procedure against a fake comm driver that logs its calls,
// keeps the bytes sent and plays back queued input. The fixture resets this state before a test
// and installs the one callback table for three driver kinds. A typical test writes a control file
// and a drop file, sets the command line, calls door_start and then compares the log, the sent
// bytes and the session fields. The order matters, because door_start reads what was set up before
// it.
struct FakeDriver {
    std::vector<std::string> calls;
    std::string sent;
    std::deque<char> incoming;
    bool open_ok = true;
};
// The callbacks below capture nothing, so they need a global to record into.
FakeDriver g_fake;

const ComDriverOps kRecordingOps = {
    [](std::uint8_t port) {
        g_fake.calls.push_back("open " + std::to_string(port));
        // The open callback returns nothing; its result goes back through the global com_open_ok,
        // which here takes the answer the test has chosen.
        com_open_ok = g_fake.open_ok;
    },
    [](std::int32_t speed) { g_fake.calls.push_back("speed " + std::to_string(speed)); },
    [](std::uint8_t byte) { g_fake.sent.push_back(static_cast<char>(byte)); },
    []() -> std::uint8_t {
        // An empty queue reads as 0, because front() on an empty deque is undefined.
        if (g_fake.incoming.empty()) return 0;
        const char c = g_fake.incoming.front();
        g_fake.incoming.pop_front();
        return static_cast<std::uint8_t>(c);
    },
    []() { return !g_fake.incoming.empty(); },
    []() { return true; },
    []() { g_fake.calls.push_back("drain"); },
    [](std::uint8_t port) { g_fake.calls.push_back("close " + std::to_string(port)); },
};

// A constant time lets a test check start_time exactly, down to the second.
DoorTime fixed_clock() {
    return {13, 14, 15};
}

class DoorStart : public ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        g_fake = FakeDriver{};
        // The drivers share one table, so the log fills whichever of them the control file picks,
        // FOSSIL and DIGI included.
        for (auto d : {ComDriver::Internal, ComDriver::Fossil, ComDriver::Digi}) {
            com_set_driver_ops(d, &kRecordingOps);
        }
        // This global outlives a test. Clearing it keeps a true from an earlier test from passing
        // for a successful open.
        com_open_ok = false;
        door_set_clock(fixed_clock);
    }
    void TearDown() override {
        for (auto d : {ComDriver::Internal, ComDriver::Fossil, ComDriver::Digi}) {
            // Takes the recording table out again, so that later tests do not log into g_fake.
            com_set_driver_ops(d, nullptr);
        }
        door_set_clock(nullptr);
        ScratchDirTest::TearDown();
    }
    static void command_line(std::vector<std::string> params) {
        // The first entry stands for the program name, so the parameters start at index 1. The
        // pointers lead into params, which is passed by value and ends with this call, so they
        // must not be used after it.
        std::vector<char*> argv = {const_cast<char*>("door")};
        for (auto& p : params) argv.push_back(p.data());
        door_set_command_line(static_cast<int>(argv.size()), argv.data());
    }
    // A remote DOOR.SYS caller on COM1 at 2400 with the given graphics line.
    void remote_doorsys(const std::string& graphics, const std::string& name = "mary lou") {
        // The locked speed differs from the 2400 in the drop file, so the logged speed tells which
        // of the two was used.
        write_file("WIREKIN.CTL", "BBSTYPE DOORSYS\r\nLOCKBAUD 38400\r\n");
        write_file(
            "DOOR.SYS",
            drop_file(20, {{1, "COM1:"}, {5, "2400"}, {10, name}, {19, "30"}, {20, graphics}}));
    }
};

// Fields that start-up sets whatever they held before.
void scramble_start_fields() {
    // The values differ from those the local test expects after door_start, for example 50 rows
    // against 25 and line_count 17 against 1, so a field that start-up skips makes that test fail.
    // A field added here needs the same care.
    DoorSession& s = door_session;
    s.local_ansi = s.page_pause = s.help_shown = s.in_chat = s.show_timeout_message = 1;
    s.idle_polls = 9;
    s.screen_rows = 50;
    s.line_count = 17;
    s.enforce_time_limit = 0;
    s.time_adjust = 5;
    s.timeout_threshold = 3;
    s.status_redraw = 0;
    s.pending_input = "abc";
    s.replay_input = "def";
    s.use_fossil = s.use_digi = s.local_rip = 1;
    s.com_port = 4;
}

TEST_F(DoorStart, LocalSessionSetsItsFieldsAndSendsNothing) {
    write_file("WIREKIN.CTL", "BBSTYPE DOORSYS\r\n");
    write_file("DOOR.SYS", drop_file(20, {{1, "COM0:"}, {10, "ann"}, {20, "NG"}}));
    command_line({});
    scramble_start_fields();
    com_driver = ComDriver::Digi;  // a driver selection would change it
    door_start("WIREKIN.CTL");
    const DoorSession& s = door_session;
    EXPECT_FALSE(door_check_mode());
    EXPECT_EQ(com_driver, ComDriver::Digi);
    // com_driver is global, so it is put back here and Digi does not carry over into later tests.
    com_driver = ComDriver::Internal;
    EXPECT_TRUE(g_fake.calls.empty());
    EXPECT_TRUE(g_fake.sent.empty());
    EXPECT_EQ(s.saved_video_mode, kModeColor80);
    EXPECT_EQ(s.local_ansi, 0);
    EXPECT_EQ(s.page_pause, 0);
    EXPECT_EQ(s.screen_rows, 25);
    EXPECT_EQ(s.idle_polls, 0);
    EXPECT_EQ(s.help_shown, 0);
    EXPECT_EQ(s.in_chat, 0);
    EXPECT_EQ(s.node_number, 1);
    EXPECT_EQ(s.status_fore, 7);
    EXPECT_EQ(s.status_back, 1);
    EXPECT_EQ(s.comm_opened, 0);
    EXPECT_EQ(s.status_redraw, 1);
    EXPECT_EQ(s.default_fore, 7);
    EXPECT_EQ(s.default_back, 0);
    EXPECT_EQ(s.cur_fore, 7);
    EXPECT_EQ(s.cur_back, 0);
    EXPECT_EQ(s.start_time.hour, 13);
    EXPECT_EQ(s.start_time.minute, 14);
    EXPECT_EQ(s.start_time.second, 15);
    EXPECT_EQ(s.line_count, 1);
    EXPECT_EQ(s.enforce_time_limit, 1);
    EXPECT_EQ(s.time_adjust, 0);
    EXPECT_EQ(s.timeout_threshold, 1);
    EXPECT_EQ(s.show_timeout_message, 0);
    EXPECT_TRUE(s.pending_input.empty());
    EXPECT_TRUE(s.replay_input.empty());
    EXPECT_EQ(s.use_fossil, 0);
    EXPECT_EQ(s.use_digi, 0);
    EXPECT_EQ(s.local_rip, 0);
    EXPECT_EQ(s.com_port, 0);
    // The index is the port number itself: 0x3F8 is the usual PC address of COM1, and 3 the usual
    // interrupt of COM2.
    EXPECT_EQ(s.port_address[1], 0x3F8);
    EXPECT_EQ(s.port_irq[2], 3);
    EXPECT_EQ(s.last_local_fore, 7);
    EXPECT_EQ(s.last_local_back, 0);
    EXPECT_EQ(s.user_first_name.str(), "ANN");
    EXPECT_EQ(con_window_top(), 1);
    // The window ends at row 24 of 25, which leaves the last row outside it.
    EXPECT_EQ(con_window_bottom(), 24);
    EXPECT_TRUE(door_output.is_open());
}

TEST_F(DoorStart, LocalRipFromTheCommandLine) {
    write_file("WIREKIN.CTL", "\r\n");
    command_line({"/F", "/R"});
    door_start("WIREKIN.CTL");
    // Nothing was opened or sent, so mode 5 has to come from the switches and not from a
    // terminal's answer.
    EXPECT_EQ(door_session.graphics_mode, 5);
    EXPECT_TRUE(g_fake.calls.empty());
    EXPECT_TRUE(g_fake.sent.empty());
}

TEST_F(DoorStart, RemoteSessionOpensAtTheLockedSpeed) {
    // The 40 extra letters test the cut of the last name. The blank between its parts drops out
    // and 30 characters stay: LOU and 27 times X.
    remote_doorsys("GR", "mary lou " + std::string(40, 'x'));
    // The answer is the first 14 characters, RIPSCRIP015400. The X behind it must not stay queued
    // as if the caller had typed it.
    g_fake.incoming.assign(
        {'R', 'I', 'P', 'S', 'C', 'R', 'I', 'P', '0', '1', '5', '4', '0', '0', 'X'});
    command_line({});
    door_start("WIREKIN.CTL");
    // The order counts as well: the port is opened first and then given its speed, with no drain
    // or close during start-up.
    const std::vector<std::string> expected = {"open 1", "speed 38400"};
    EXPECT_EQ(g_fake.calls, expected);
    EXPECT_EQ(door_session.comm_opened, 1);
    EXPECT_EQ(door_session.graphics_mode, 5);
    EXPECT_TRUE(g_fake.incoming.empty());  // the character after the answer was dropped
    // rfind with position 0 tests only the beginning, so what start-up sends after the query is
    // left open.
    EXPECT_EQ(g_fake.sent.rfind("\x1b[0;30m\r\n\x1b[!\r\n", 0), 0u) << g_fake.sent;
    EXPECT_EQ(door_session.user_first_name.str(), "MARY");
    EXPECT_EQ(door_session.user_last_name.str(), std::string("LOU") + std::string(27, 'X'));
    EXPECT_EQ(door_session.key_from_remote, 1);
}

TEST_F(DoorStart, LowerCaseRipAnswerIsNoneAndAnsiSetsTheStatusBackground) {
    remote_doorsys("GR");
    // The answer is matched with its case, so these letters count as no answer and mode 3 from the
    // GR line stands.
    for (char c : std::string("ripscrip015400")) g_fake.incoming.push_back(c);
    command_line({});
    door_start("WIREKIN.CTL");
    EXPECT_EQ(door_session.graphics_mode, 3);
    // The background colour follows the query, so it is sent after the probe has run.
    EXPECT_EQ(g_fake.sent.rfind("\x1b[0;30m\r\n\x1b[!\r\n\x1b[44m", 0), 0u) << g_fake.sent;
}

TEST_F(DoorStart, RipModeFromTheDropFileSendsNoQuery) {
    remote_doorsys("RIP");
    command_line({});
    door_start("WIREKIN.CTL");
    EXPECT_EQ(door_session.graphics_mode, 5);
    // Searches everything that was sent, not just the beginning: with mode 5 already known from
    // the drop file there is nothing to ask.
    EXPECT_EQ(g_fake.sent.find("\x1b[!"), std::string::npos);
}

TEST_F(DoorStart, NoAnswerKeepsTheMode) {
    remote_doorsys("NG");
    command_line({"/B0"});
    door_start("WIREKIN.CTL");
    // The input queue is empty, so the probe ends without an answer and mode 1 from the NG line
    // stays.
    EXPECT_EQ(door_session.graphics_mode, 1);
    EXPECT_NE(g_fake.sent.find("\x1b[!"), std::string::npos);
}

TEST_F(DoorStart, OpenCommUsesBaudRateWhenNotLocked) {
    door_session.com_port = 2;
    door_session.baud_rate = 2400;
    door_session.locked_baud = 0;
    door_open_comm();
    // baud_rate still holds 2400 in this second round, so the logged 57600 shows that a locked
    // speed other than 0 takes precedence.
    door_session.locked_baud = 57600;
    door_open_comm();
    const std::vector<std::string> expected = {"open 2", "speed 2400", "open 2", "speed 57600"};
    EXPECT_EQ(g_fake.calls, expected);
}

// The tests that end the program run it in a child process.
using DoorStartDeathTest = DoorStart;

TEST_F(DoorStartDeathTest, FailedOpenEndsWithTheDriverMessage) {
    g_fake.open_ok = false;
    remote_doorsys("GR");
    // Replaces the control file from remote_doorsys but keeps its DOOR.SYS, so only the driver
    // choice changes.
    write_file("WIREKIN.CTL", "BBSTYPE DOORSYS\r\nFOSSIL\r\n");
    command_line({});
    // The exit code is 0 although the open failed, so the message alone tells the cases apart.
    // EXPECT_EXIT matches against the child's stderr, which is why the screen is dumped first.
    EXPECT_EXIT(
        {
            dump_screen_at_exit();
            door_start("WIREKIN.CTL");
        },
        ::testing::ExitedWithCode(0),
        "Fossil was not initialized properly! You should change to INTERNAL *\n"
        "communications routines\\.");
    write_file("WIREKIN.CTL", "BBSTYPE DOORSYS\r\nDIGI\r\n");
    EXPECT_EXIT(
        {
            dump_screen_at_exit();
            door_start("WIREKIN.CTL");
        },
        ::testing::ExitedWithCode(0), "DigiDriver was not initialized properly!");
}

TEST_F(DoorStart, ExitProcDrainsAndClosesARemotePort) {
    door_session.local_session = 0;
    door_session.comm_opened = 1;
    door_session.com_port = 2;
    door_session.saved_video_mode = kModeColor80;
    door_exit_proc();
    EXPECT_EQ(door_session.comm_opened, 0);
    com_xfossil = true;
    // The first run has cleared this flag, so it must be set again before the next run has a port
    // to deal with.
    door_session.comm_opened = 1;
    door_exit_proc();
    door_session.local_session = 1;
    door_exit_proc();
    // Three runs share this log. The first drains and closes port 2, the second with com_xfossil
    // set drains but does not close, and the local one adds nothing.
    const std::vector<std::string> expected = {"drain", "close 2", "drain"};
    EXPECT_EQ(g_fake.calls, expected);
}

}  // namespace
