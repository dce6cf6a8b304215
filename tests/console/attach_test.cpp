// The attach protocol's framing and payloads, and an attached console's
// capped queue: a console that takes nothing is dropped to one full redraw.

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/attach_console.h"
#include "console/attach_protocol.h"
#include "console_test_util.h"

namespace {

// Takes the type as a plain character, so a test names it by its byte on the wire. The checks on
// got[1] and got[2] below hold only while 'L' is kList and 'W' is kResize.
std::string frame(char type, const std::string& payload) {
    return attach_frame(static_cast<AttachType>(type), payload);
}

TEST(AttachProtocol, MessagesComeWholeWhateverTheSplit) {
    // The middle message has no payload, so a header alone must count as a whole message.
    const std::string stream = frame('K', "ab") + frame('L', "") + frame('W', std::string(4, '\1'));
    // Runs up to and including stream.size(), so the first part is empty at one end and the second
    // part at the other.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        std::string buffer = stream.substr(0, cut);
        std::vector<AttachMessage> got;
        // Whole messages move to got and a partial one stays at the front of buffer. As got is not
        // cleared between the two calls, a message delivered twice would make the count 4.
        ASSERT_TRUE(attach_take(buffer, kAttachClientMaxPayload, got));
        buffer += stream.substr(cut);
        ASSERT_TRUE(attach_take(buffer, kAttachClientMaxPayload, got));
        ASSERT_EQ(got.size(), 3U) << cut;
        EXPECT_EQ(got[0].payload, "ab");
        EXPECT_EQ(got[1].type, AttachType::kList);
        EXPECT_EQ(got[2].type, AttachType::kResize);
        EXPECT_TRUE(buffer.empty());
    }
}

TEST(AttachProtocol, UnknownTypesAndOversizePayloadsBreakTheStream) {
    // Each case is a type byte and a length with its high byte first: 0x10 0x01 is 16 * 256 + 1 =
    // 4097. The explicit size 3 keeps the zero bytes, where a C string would end.
    struct Case {
        std::string bytes;
        bool ok;
    } cases[] = {
        {std::string("X\0\0", 3), false},
        {std::string("K\x10\x01", 3), false},  // 4097 bytes announced
        {std::string("K\x10\x00", 3), true},   // 4096: allowed, still partial
    };
    for (const Case& c : cases) {
        std::string buffer = c.bytes;
        std::vector<AttachMessage> got;
        EXPECT_EQ(attach_take(buffer, kAttachClientMaxPayload, got), c.ok);
        // True from attach_take means that the stream is still usable, not that a message is
        // ready: the 4096 byte case has only its header so far.
        EXPECT_TRUE(got.empty());
    }
}

TEST(AttachProtocol, SizesAndTerminalNamesAreChecked) {
    struct Case {
        std::string payload;
        // Says whether a terminal name may follow the size. Without it even a single extra byte is
        // refused, while with it an empty name is accepted.
        bool with_term;
        bool ok;
    } cases[] = {
        {attach_encode_size(25, 80, "xterm"), true, true},
        {attach_encode_size(25, 80, ""), true, true},
        {attach_encode_size(0, 80, "xterm"), true, false},
        {attach_encode_size(25, 1001, "xterm"), true, false},
        {attach_encode_size(25, 80, "x term"), true, false},
        {attach_encode_size(25, 80, "x\x1b"), true, false},
        {attach_encode_size(25, 80, std::string(65, 'a')), true, false},
        {attach_encode_size(30, 100, ""), false, true},
        {attach_encode_size(30, 100, "x"), false, false},
        {"\1", true, false},
    };
    for (const Case& c : cases) {
        AttachHello h;
        EXPECT_EQ(attach_decode_size(c.payload, h, c.with_term), c.ok) << c.payload.size();
    }
}

TEST(AttachProtocol, InfoKeepsEachValueOnOneLine) {
    AttachInfo info;
    info.node = 3;
    info.pid = 42;
    info.program = "speedprobe";
    // Left as it is, the newline would start a second line reading node=9. It comes back as '?',
    // and node stays 3.
    info.caller = "ANN\nnode=9";
    info.minutes_left = 57;
    info.line = "listen";
    info.consoles = 2;
    const AttachInfo back = attach_decode_info(attach_encode_info(info));
    EXPECT_EQ(back.node, 3);
    EXPECT_EQ(back.pid, 42);
    EXPECT_EQ(back.caller, "ANN?node=9");
    EXPECT_EQ(back.minutes_left, 57);
    EXPECT_EQ(back.line, "listen");
    EXPECT_EQ(back.consoles, 2);
}

class AttachQueueTest : public ConsoleTest {};

// The client's end: reads what the door sent; the stream must stay whole.
struct Peer {
    int fd;
    std::string buffer;

    // Sends and receives in turns, because the socket may hold only part of the queue.
    // MSG_DONTWAIT ends the inner loop once the socket is empty, and the outer loop goes on while
    // anything is queued or a partial message is in buffer.
    std::vector<AttachMessage> read_all(AttachConsole& console, long long now) {
        std::vector<AttachMessage> got;
        char buf[65536];
        do {
            EXPECT_TRUE(console.send_queued(now));
            for (;;) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n <= 0) break;
                buffer.append(buf, static_cast<std::size_t>(n));
            }
            EXPECT_TRUE(attach_take(buffer, kAttachMaxPayload, got));
        } while (!console.empty_queue() || !buffer.empty());
        return got;
    }
};

TEST_F(AttachQueueTest, AConsoleThatTakesNothingGetsOneFullRedrawWhenItReadsAgain) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    const int small = 4096;  // a socket that fills soon, as a stopped console's does
    ::setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    AttachConsole console(sv[0], 0);
    AttachHello hello;
    hello.rows = 25;
    hello.cols = 80;
    hello.term = "none-such-terminal";  // unknown: plain ANSI
    console.attach(hello);
    long long now = 1'000'000'000;
    // Each round writes a new number, so there is something to draw. The limit of 20000 turns a
    // socket that never fills into a failed check instead of an endless loop. Time is only
    // simulated: now moves on by one frame interval a round.
    for (int i = 0; i < 20000 && !console.has_queued(); ++i) {
        con_goto_xy(1, 1);
        con_write(std::to_string(i) + " " + std::string(60, static_cast<char>('A' + i % 26)));
        now += kAttachFrameNs;
        console.draw(g_con, now);
        ASSERT_TRUE(console.send_queued(now));
    }
    ASSERT_TRUE(console.has_queued()) << "the socket never filled";
    for (int i = 0; i < 3000; ++i) {  // far more than the cap within the minute, nothing read
        for (int r = 0; r < 4; ++r) {
            // Four rows a round, over rows 2 to 21: round 0 writes 2 to 5, round 4 writes 18 to 21
            // and round 5 starts again at 2. Round 2999 ends on rows 18 to 21, and its number is
            // looked for in the redraw.
            con_goto_xy(1, 2 + (i * 4 + r) % 20);
            std::string text = std::to_string(i) + " ";
            for (int x = 0; x < 70; ++x) text += static_cast<char>('a' + (i + r + x) % 26);
            con_write(text);  // no runs: nothing the renderer can repeat
        }
        now += kAttachFrameNs;
        if (console.frame_wait(g_con, now) == 0) console.draw(g_con, now);
        console.send_queued(now);
    }
    EXPECT_FALSE(console.changed(g_con)) << "no frame is drawn while behind";
    EXPECT_FALSE(console.stalled(now));
    // The console reads again: whatever was on its way, then one redraw.
    Peer peer{sv[1], {}};
    // The messages are dropped on purpose: emptying the socket and finishing the one under way
    // leaves only the redraw to be counted below.
    peer.read_all(console, now);
    console.note_writable();  // what poll says once the socket has room
    ASSERT_TRUE(console.changed(g_con));
    console.draw(g_con, now);
    const std::vector<AttachMessage> got = peer.read_all(console, now);
    // One message stands for all the rounds that were not drawn, so the client gets the newest
    // screen and not a backlog.
    ASSERT_EQ(got.size(), 1U);
    EXPECT_NE(got[0].payload.find("\x1b[H\x1b[2J"), std::string::npos) << "a full redraw";
    EXPECT_NE(got[0].payload.find("2999"), std::string::npos);
    EXPECT_FALSE(console.changed(g_con));
    EXPECT_FALSE(console.has_queued());
    ::close(sv[1]);
}

TEST_F(AttachQueueTest, QueuedOutputUntakenForAMinuteIsAStallAQuietConsoleIsNot) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    AttachConsole console(sv[0], 0);
    EXPECT_FALSE(console.stalled(kAttachStallNs * 10)) << "nothing queued";
    const std::string big(kAttachQueueCap / 2, 'x');
    long long now = 0;
    // The clock stays at 0 while the socket fills, so the waiting time below counts from 0. The
    // limit is inclusive: one nanosecond less is no stall yet.
    while (!console.has_queued()) {
        console.queue(attach_frame(AttachType::kScreen, big.substr(0, 60000)), now);
        console.send_queued(now);
    }
    EXPECT_FALSE(console.stalled(now + kAttachStallNs - 1));
    EXPECT_TRUE(console.stalled(now + kAttachStallNs));
    ::close(sv[1]);
}

}  // namespace
