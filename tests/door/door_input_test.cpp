// Key input from both sides: which key wins, what is swallowed, carrier loss.

#include "door_fixture.h"

namespace {

using DoorInputTest = DoorTest;

// Waits for one key and returns it. The value 0xFF beforehand makes a call that never stored a key
// stand out, as no test here expects it.
std::uint8_t read_one() {
    std::uint8_t key = 0xFF;
    door_read_key(key);
    return key;
}

// Queues bytes as if the caller had typed them. They are handed out in order, once the fake line's
// ready_after polls have passed.
void remote(std::string_view bytes) {
    for (char c : bytes) fake_line.incoming.push_back(static_cast<std::uint8_t>(c));
}

// The scan code half of an extended key.
std::string extended(int scan) {
    // The length is given because a plain "\0" would make an empty string. Up to F10 and the
    // cursor keys, a local extended key is a NUL followed by its scan code, so extended(72) is two
    // bytes.
    return std::string("\0", 1) + static_cast<char>(scan);
}

// With a key waiting on both sides, one read takes both and returns the local one. The remote mark
// is set all the same, since the remote byte was fetched in that read.
TEST_F(DoorInputTest, LocalKeyWinsTheSamePollAndRemoteIsLost) {
    remote("r");
    con_feed_keys("l");
    EXPECT_EQ(read_one(), 'l');
    EXPECT_EQ(door_session.key_from_remote, 1);
    EXPECT_TRUE(fake_line.incoming.empty()) << "the remote character was taken and dropped";
}

TEST_F(DoorInputTest, KeysFromEachSide) {
    remote("a");
    EXPECT_EQ(read_one(), 'a');
    EXPECT_EQ(door_session.key_from_remote, 1);
    con_feed_keys("b");
    EXPECT_EQ(read_one(), 'b');
    EXPECT_EQ(door_session.key_from_remote, 0);
}

// Input for both sides and the keys that must be left once the swallowed ones are gone.
struct SwallowCase {
    const char* name;
    std::string local, remote;
    std::string expected;  // keys read, in order
};

TEST_F(DoorInputTest, ControlAndExtendedKeysAreSwallowed) {
    const SwallowCase cases[] = {
        {"local Ctrl+A and Ctrl+N", "\x01\x0ex", "", "x"},
        {"remote Ctrl+A and Ctrl+N", "", "\x01\x0ey", "y"},
        {"local cursor keys", extended(72) + extended(80) + extended(75) + "z", "", "z"},
        {"local Alt+X", extended(45) + "w", "", "w"},
        {"local F3 F4 F5 F6 F9",
         extended(61) + extended(62) + extended(63) + extended(64) + extended(67) + "q", "", "q"},
        {"remote cursor keys arrive raw", "", "\x1b[A\x1b[D", "\x1b[A\x1b[D"},
        {"remote NUL is no key", "", std::string("\0k", 2), "k"},
    };
    for (const auto& c : cases) {
        SetUp();
        con_feed_keys(c.local);
        remote(c.remote);
        std::string got;
        // Reads exactly as many keys as are expected; one more would wait for input that never
        // comes. Each row ends in an ordinary key, so everything to be swallowed lies before it
        // and both queues must be empty afterwards.
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            got.push_back(static_cast<char>(read_one()));
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_FALSE(con_key_pressed()) << c.name;
        EXPECT_TRUE(fake_line.incoming.empty()) << c.name;
    }
}

// Three sources in turn: p and q are already pending, then the local Ctrl+N refills the pending
// input with "xy", and only when that is used up is c read from the keyboard. The replay text
// itself is kept for the next Ctrl+N.
TEST_F(DoorInputTest, PendingInputComesFirstAndCtrlNReplays) {
    door_session.pending_input = "pq";
    // Two literals, because c is a hex digit and "\x0ec" would be read as a single escape.
    con_feed_keys(
        "\x0e"
        "c");
    door_session.replay_input = "xy";
    EXPECT_EQ(read_one(), 'p');
    EXPECT_EQ(read_one(), 'q');
    EXPECT_EQ(read_one(), 'x') << "Ctrl+N copies replay_input into pending_input";
    EXPECT_EQ(read_one(), 'y');
    EXPECT_EQ(read_one(), 'c');
    EXPECT_EQ(door_session.replay_input.str(), "xy");
}

TEST_F(DoorInputTest, CtrlAInsidePendingInputIsSkipped) {
    door_session.pending_input =
        "\x01"
        "a";
    EXPECT_EQ(read_one(), 'a');
}

TEST_F(DoorInputTest, KeyReadResetsTheLineCount) {
    door_session.line_count = 17;
    con_feed_keys("k");
    read_one();
    // The count restarts at 1, not 0.
    EXPECT_EQ(door_session.line_count, 1);
}

// The dropped carrier would end the program if it were tested, so getting the key at all shows it
// was not. The remote byte must still be in the queue.
TEST_F(DoorInputTest, LocalSessionNeitherPollsNorTestsCarrier) {
    door_session.local_session = 1;
    fake_line.carrier = false;
    remote("r");
    con_feed_keys("l");
    EXPECT_EQ(read_one(), 'l');
    EXPECT_EQ(fake_line.incoming.size(), 1u);
    EXPECT_EQ(door_session.key_from_remote, 0);
}

TEST_F(DoorInputTest, IdlePollsCountEveryPollAndWrap) {
    fake_line.ready_after = 250;
    remote("k");
    EXPECT_EQ(read_one(), 'k');
    // 250 polls that find nothing and the one that finds the key.
    EXPECT_EQ(door_session.idle_polls, 251);

    // Starts the poll counters of both the session and the fake line again.
    SetUp();
    fake_line.ready_after = 40000;
    remote("k");
    EXPECT_EQ(read_one(), 'k');
    // 40001 does not fit a signed 16-bit number and reads as -25535.
    EXPECT_EQ(static_cast<std::int16_t>(door_session.idle_polls), 40001 - 65536);
}

TEST_F(DoorInputTest, StatusLineOnRestartsTheCountAfter1000) {
    // Time enough that the refresh's time-limit test does not end the door.
    door_session.start_time = door_now();
    door_session.time_left = 600;
    door_session.status_line_on = 1;
    fake_line.ready_after = 1500;
    remote("k");
    EXPECT_EQ(read_one(), 'k');
    // The count goes back to 0 at the poll that takes it past 1000, the 1001st, so 500 of the 1501
    // polls remain.
    EXPECT_EQ(door_session.idle_polls, 1501 - 1001);
}

// Copies the screen to stderr, because that is the stream EXPECT_EXIT compares with its pattern.
// It is registered as an exit procedure to run while the child is ending.
void dump_screen() {
    for (int y = 1; y <= kScreenRows; ++y) fprintf(stderr, "%s\n", con_row_text(y).c_str());
}

// The tests that end the program run it in a child process.
using DoorInputDeathTest = DoorInputTest;

TEST_F(DoorInputDeathTest, CarrierLossEndsTheWait) {
    // No key is fed, so the lost carrier is the one thing that can end the wait. It is set before
    // the child starts, which therefore sees it too.
    fake_line.carrier = false;
    EXPECT_EXIT(
        {
            con_add_exit_proc(dump_screen);
            read_one();
        },
        ::testing::ExitedWithCode(0), "Carrier Dropped, returning to BBS.");
}

TEST_F(DoorInputDeathTest, CarrierLossMessageIsLocalOnly) {
    // Leaves the cursor in the middle of row 3. The message is then expected from column 1 of row
    // 4, so it must begin on a new line.
    con_goto_xy(5, 3);
    con_write("xx");
    fake_line.carrier = false;
    // Prints the 34 characters of the message and everything sent to the caller, each in brackets.
    // The empty second pair proves that nothing went out. The check must run inside the child, as
    // its changes to the screen and the fake line never reach the parent.
    EXPECT_EXIT(
        {
            con_add_exit_proc([] {
                fprintf(stderr, "[%s][%s]\n", con_row_text(4).substr(0, 34).c_str(),
                        fake_line.sent.c_str());
            });
            door_carrier_lost();
        },
        ::testing::ExitedWithCode(0), "\\[Carrier Dropped, returning to BBS.\\]\\[\\]");
}

}  // namespace
