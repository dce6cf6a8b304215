// Lines over real descriptors: socket pairs, TCP with and without telnet,
// pseudo-terminals, and the messages for lines that cannot be opened.

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "lines/inherited_fds.h"
#include "lines/line.h"
#include "lines/line_open.h"
#include "lines/line_registry.h"
#include "lines/telnet.h"
#include "loopback_tcp.h"

namespace {

std::string bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s.push_back(static_cast<char>(b));
    return s;
}

// Reads what arrives on fd within a short while (the test's side of the line).
std::string drain(int fd, std::size_t want, int ms = 2000) {
    std::string got;
    while (got.size() < want) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

void send_all(int fd, const std::string& s) {
    ASSERT_EQ(::write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size()));
}

// Everything the line has received after the peer wrote, waiting a little.
std::string read_line(Line& line, std::size_t want) {
    std::string got;
    for (int i = 0; i < 200 && got.size() < want; ++i) {
        std::uint8_t buf[256];
        const std::size_t n = line.read(buf, sizeof buf);
        got.append(reinterpret_cast<const char*>(buf), n);
        if (n == 0) {
            if (!line.carrier()) break;
            pollfd p{line.poll_fd(), POLLIN, 0};
            ::poll(&p, 1, 10);
        }
    }
    return got;
}

void write_text(Line& line, const std::string& s) {
    line.write(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

std::unique_ptr<Line> open_ok(const std::string& value) {
    std::string error;
    auto line = line_open(value, error);
    EXPECT_NE(line, nullptr) << value << ": " << error;
    return line;
}

int free_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

constexpr int IAC = 0xFF, DO = 0xFD, WILL = 0xFB, DONT = 0xFE;

// A socket handed over by the BBS carries its telnet session, local socket
// or not: the door starts nothing and answers what the caller asks; ",raw"
// carries the bytes as they are.
TEST(LineSocketPair, HandedOverSocketAnswersTelnetUnlessRaw) {
    struct Case {
        const char* suffix;
        std::string caller_sends, door_reads, door_answers, wire_out;
    };
    const Case cases[] = {
        {"", bytes({'h', IAC, DO, 1, 'i', IAC, IAC, '\r', '\n', 'x', '\r', 0}),
         bytes({'h', 'i', IAC, '\r', 'x', '\r'}), bytes({IAC, WILL, 1}), "menu\xff\xff"},
        {",raw", bytes({'h', 'i', IAC, '\r', '\n'}), bytes({'h', 'i', IAC, '\r', '\n'}), "",
         "menu\xff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        int sv[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        fd_inherited_add(sv[0]);  // as a board hands it over
        auto line = open_ok("fd:" + std::to_string(sv[0]) + c.suffix);
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->carrier());
        send_all(sv[1], c.caller_sends);
        EXPECT_EQ(read_line(*line, c.door_reads.size()), c.door_reads);
        write_text(*line, "menu\xff");
        line->flush();
        EXPECT_EQ(drain(sv[1], c.door_answers.size() + c.wire_out.size()),
                  c.door_answers + c.wire_out);
        ::close(sv[1]);
        read_line(*line, 1);
        EXPECT_FALSE(line->carrier());
        line->close();
    }
}

// ",telnet": a raw telnet connection the door owns (a super-server's socket
// or stdio): the door offers character mode at open, as on listen:, then
// answers the caller without looping on what it already agreed to.
TEST(LineSocketPair, TelnetSuffixOffersNegotiationAtOpen) {
    const std::string offers = TelnetFilter().initial_offers();
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    fd_inherited_add(sv[0]);  // as a board hands it over
    auto line = open_ok("fd:" + std::to_string(sv[0]) + ",telnet");
    ASSERT_TRUE(line);
    const std::string first = drain(sv[1], offers.size());
    EXPECT_NE(first.find(bytes({IAC, WILL, 1})), std::string::npos);  // echo by the door
    EXPECT_NE(first.find(bytes({IAC, WILL, 3})), std::string::npos);  // suppress-go-ahead
    send_all(sv[1], bytes({IAC, DO, 1, IAC, DO, 3, 'k'}));
    EXPECT_EQ(read_line(*line, 1), "k");
    write_text(*line, "x");
    line->flush();
    EXPECT_EQ(drain(sv[1], 1), "x");  // the agreed options get no second answer
    ::close(sv[1]);
    line->close();
}

TEST(LineSocketPair, WriteToAGonePeerIsCarrierLossNotSigpipe) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    fd_inherited_add(sv[0]);  // as a board hands it over
    auto line = open_ok("fd:" + std::to_string(sv[0]));
    ASSERT_TRUE(line);
    ::close(sv[1]);
    const std::string big(20000, 'x');
    write_text(*line, big);
    line->flush();
    EXPECT_FALSE(line->carrier());
    EXPECT_FALSE(line->clear_to_send());
}

TEST(LineSocketPair, ByteWritesArriveInOrderAfterAFlush) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    fd_inherited_add(sv[0]);  // as a board hands it over
    auto line = open_ok("fd:" + std::to_string(sv[0]));
    ASSERT_TRUE(line);
    std::string want;
    for (int i = 0; i < 5000; ++i) {
        const auto b = static_cast<std::uint8_t>(i % 251);
        line->write_byte(b);
        want.push_back(static_cast<char>(b));
    }
    line->flush();
    EXPECT_EQ(drain(sv[1], want.size()), want);
    ::close(sv[1]);
}

// The drivers send a byte at a time, through the line's window where it
// takes them: on every kind of line that gives the caller what one block
// write of the same bytes gives (telnet doubling of FFh, UTF-8
// translation), including an FFh that finds bytes already queued or a
// window open.
TEST(LineSocketPair, ByteWritesGiveWhatABlockWriteGives) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += i % 7 == 3 ? "ab\xff\xb0" : "c\xff\xffxyz";
    enum Way { kBlock, kWriteByte, kPutFastFirst };
    for (const char* suffix : {"", ",raw", ",utf8", ",raw,utf8"}) {
        SCOPED_TRACE(suffix);
        std::string wire[3];
        for (const Way way : {kBlock, kWriteByte, kPutFastFirst}) {
            int sv[2];
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
            fd_inherited_add(sv[0]);  // as a board hands it over
            auto line = open_ok("fd:" + std::to_string(sv[0]) + suffix);
            ASSERT_TRUE(line);
            for (const char c : text) {
                const auto b = static_cast<std::uint8_t>(c);
                if (way == kBlock) break;
                if (way == kPutFastFirst && line->put_fast(b)) continue;
                line->write_byte(b);
            }
            if (way == kBlock) write_text(*line, text);
            line->flush();
            wire[way] = drain(sv[1], text.size(), 200);
            ::close(sv[1]);
            line->close();
        }
        EXPECT_EQ(wire[kWriteByte], wire[kBlock]);
        EXPECT_EQ(wire[kPutFastFirst], wire[kBlock]);
        EXPECT_GE(wire[kBlock].size(), text.size());
    }
}

// On a ,utf8 line the window takes the upper codes too, as their UTF-8
// forms, and hands every escape sequence to the translation, so a clear,
// whole or broken off, is followed by the home exactly as in a block write.
TEST(LineSocketPair, Utf8WindowTakesGlyphsAndLeavesClearsToTheTranslation) {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += i % 5 == 0   ? "\xc9\xcd\xbb\x1b[2J"
                : i % 5 == 1 ? "x\x1b[2\x1b[2Jy\xb0"
                : i % 5 == 2 ? "\x1b\x1b[2J\xff\x80"
                : i % 5 == 3 ? "\x1b[1;33mtext\x1b[2K"
                             : "plain \xdb\xdb line\r\n";
    for (const char* suffix : {",utf8", ",raw,utf8"}) {
        SCOPED_TRACE(suffix);
        std::string wire[2];
        int fast = 0;
        for (const bool bytewise : {false, true}) {
            int sv[2];
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
            fd_inherited_add(sv[0]);  // as a board hands it over
            auto line = open_ok("fd:" + std::to_string(sv[0]) + suffix);
            ASSERT_TRUE(line);
            if (bytewise) {
                for (const char c : text) {
                    const auto b = static_cast<std::uint8_t>(c);
                    if (line->put_fast(b))
                        ++fast;
                    else
                        line->write_byte(b);
                }
            } else {
                write_text(*line, text);
            }
            line->flush();
            wire[bytewise] = drain(sv[1], text.size(), 200);
            ::close(sv[1]);
            line->close();
        }
        EXPECT_EQ(wire[true], wire[false]);
        EXPECT_GT(fast, static_cast<int>(text.size()) / 2);
    }
}

// A byte put counts as one write and one carrier ask whatever it puts on
// the wire, so a window takes as many glyphs on a UTF-8 line as bytes on a
// plain one before the line looks at the clock and the carrier again.
TEST(LineSocketPair, Utf8WindowCountsBytesPutAsAPlainOneDoes) {
    std::size_t taken[2] = {};
    for (const bool utf8 : {false, true}) {
        int sv[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        fd_inherited_add(sv[0]);  // as a board hands it over
        auto line = open_ok("fd:" + std::to_string(sv[0]) + (utf8 ? ",raw,utf8" : ",raw"));
        ASSERT_TRUE(line);
        line->write_byte('a');
        line->write_byte('b');
        while (line->put_fast(0xDB)) ++taken[utf8];
        EXPECT_EQ(line->queued(), 2 + taken[utf8] * (utf8 ? 3 : 1));
        ::close(sv[1]);
        line->close();
    }
    EXPECT_GT(taken[false], 0u);
    EXPECT_EQ(taken[true], taken[false]);
}

// Bytes put through the window count as queued at once, and the window
// closes for a caller who has gone and while received bytes wait.
TEST(LineSocketPair, WindowBytesAreQueuedAndStopForInputOrHangUp) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    fd_inherited_add(sv[0]);  // as a board hands it over
    auto line = open_ok("fd:" + std::to_string(sv[0]) + ",raw");
    ASSERT_TRUE(line);
    line->write_byte('a');
    line->write_byte('b');
    int fast = 0;
    while (line->put_fast('c')) ++fast;
    EXPECT_GT(fast, 0);
    EXPECT_EQ(line->queued(), static_cast<std::size_t>(2 + fast));
    EXPECT_TRUE(line->output_queued());
    send_all(sv[1], "k");
    line->flush();
    EXPECT_EQ(drain(sv[1], 2 + fast), "ab" + std::string(fast, 'c'));
    EXPECT_EQ(line->queued(), 0u);
    line->poll_input();  // the key waits: no window until it is read
    line->write_byte('d');
    line->write_byte('e');
    EXPECT_FALSE(line->put_fast('f'));
    EXPECT_EQ(read_line(*line, 1), "k");
    line->write_byte('f');
    EXPECT_TRUE(line->put_fast('g'));
    ::close(sv[1]);
    line->flush();  // the peer has gone
    EXPECT_FALSE(line->carrier());
    EXPECT_FALSE(line->put_fast('h'));
    EXPECT_EQ(line->queued(), 0u);
}

TEST(LineSocketPair, FullSocketDropsCtsUntilThePeerReads) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    fd_inherited_add(sv[0]);  // as a board hands it over
    int small = 4096;
    ::setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    auto line = open_ok("fd:" + std::to_string(sv[0]));
    ASSERT_TRUE(line);
    const std::string chunk(1024, 'c');
    std::size_t queued = 0;
    while (line->clear_to_send() && queued < 4 * 1024 * 1024) {
        write_text(*line, chunk);
        queued += chunk.size();
    }
    EXPECT_FALSE(line->clear_to_send());
    EXPECT_TRUE(line->carrier());
    std::size_t got = 0;
    for (int i = 0; i < 1000 && got < queued; ++i) {
        got += drain(sv[1], 1, 100).size();
        line->wait_writable(10);
    }
    EXPECT_EQ(got, queued);
    EXPECT_TRUE(line->clear_to_send());
    ::close(sv[1]);
}

TEST(LineTcp, ListenOffersNegotiationAndFiltersTelnet) {
    const int port = free_port();
    int client = -1;
    std::thread caller([&] { client = connect_to(port); });
    auto line = open_ok("listen:127.0.0.1:" + std::to_string(port));
    caller.join();
    ASSERT_TRUE(line);
    ASSERT_GE(client, 0);
    const std::string offers =
        bytes({IAC, WILL, 0, IAC, DO, 0, IAC, WILL, 1, IAC, WILL, 3, IAC, DO, 3});
    EXPECT_EQ(drain(client, offers.size()), offers);
    send_all(client, bytes({IAC, DO, 1, 'a', IAC, IAC, '\r', '\n', 'b', '\r', 0}));
    EXPECT_EQ(read_line(*line, 5), bytes({'a', 0xFF, '\r', 'b', '\r'}));
    write_text(*line, "x\xffy");
    line->flush();
    EXPECT_EQ(drain(client, 4), "x\xff\xffy");  // DO ECHO was our own offer: no answer
    ::close(client);
    read_line(*line, 1);
    EXPECT_FALSE(line->carrier());
}

// Keys the door never read must not turn its last words into a reset.
TEST(LineTcp, CloseWithUnreadInputStillDeliversTheLastBytes) {
    int port = 0;
    const int listener = listener_on(port);
    auto line = open_ok("connect:127.0.0.1:" + std::to_string(port) + ",raw");
    ASSERT_TRUE(line);
    const int peer = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    send_all(peer, std::string(3000, 'k'));
    write_text(*line, "bye");
    ::usleep(20000);  // the keys are in the door's receive queue
    std::thread closer([&] { line->close(); });
    std::string got;
    for (;;) {
        char buf[256];
        const ssize_t n = ::read(peer, buf, sizeof buf);
        if (n <= 0) {
            EXPECT_EQ(n, 0) << std::strerror(errno);
            break;
        }
        got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(peer);
    closer.join();
    EXPECT_EQ(got, "bye");
}

TEST(LineTcp, ConnectRawCarriesBytesAsTheyAre) {
    int port = 0;
    const int listener = listener_on(port);
    auto line = open_ok("connect:127.0.0.1:" + std::to_string(port) + ",raw");
    ASSERT_TRUE(line);
    const int peer = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    send_all(peer, bytes({IAC, DO, 1, '\r', '\n'}));
    EXPECT_EQ(read_line(*line, 5), bytes({IAC, DO, 1, '\r', '\n'}));
    write_text(*line, "\xff");
    line->flush();
    EXPECT_EQ(drain(peer, 1), "\xff");
    ::close(peer);
}

// A caller who hangs up is no carrier even while the program reads nothing
// more (a UART whose handler never runs leaves the end of input unread).
TEST(LineTcp, HangUpIsSeenWithoutReadingToTheEnd) {
    int port = 0;
    const int listener = listener_on(port);
    auto line = open_ok("connect:127.0.0.1:" + std::to_string(port) + ",raw");
    ASSERT_TRUE(line);
    const int peer = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    send_all(peer, "k");
    EXPECT_EQ(read_line(*line, 1), "k");
    ::close(peer);
    bool carrier = true;
    for (int i = 0; i < 200 && carrier; ++i) {
        ::usleep(5000);
        carrier = line->carrier();
    }
    EXPECT_FALSE(carrier);
}

TEST(LineTcp, HandedOverSocketOnlyAnswers) {
    int port = 0;
    const int listener = listener_on(port);
    const int caller = connect_to(port);
    const int door_side = ::accept(listener, nullptr, nullptr);
    fd_inherited_add(door_side);  // as a board hands it over
    ::close(listener);
    auto line = open_ok("fd:" + std::to_string(door_side));
    ASSERT_TRUE(line);
    send_all(caller, bytes({IAC, DO, 1, IAC, WILL, 24, 'k'}));
    EXPECT_EQ(read_line(*line, 1), "k");
    EXPECT_EQ(drain(caller, 6), bytes({IAC, WILL, 1, IAC, DONT, 24}));
    send_all(caller, bytes({IAC, DO, 1, 'm'}));  // no change: no answer
    EXPECT_EQ(read_line(*line, 1), "m");
    write_text(*line, "z");
    line->flush();
    EXPECT_EQ(drain(caller, 1), "z");
    ::close(caller);
}

TEST(LinePty, DevicePathIsRawAndHasCarrierWhileTheOtherSideIsOpen) {
    int master = -1, slave = -1;
    char name[128];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    auto line = open_ok(name);
    ASSERT_TRUE(line);
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    send_all(master, "ab\r");
    EXPECT_EQ(read_line(*line, 3), "ab\r");  // no Enter needed, no echo, CR kept
    write_text(*line, "out\n");
    line->flush();
    EXPECT_EQ(drain(master, 4), "out\n");  // no output processing
    EXPECT_TRUE(line->carrier());
    ::close(master);
    read_line(*line, 1);
    EXPECT_FALSE(line->carrier());
    line->close();
    ::close(slave);
}

TEST(LinePty, HandedOverTerminalIsRestoredAtClose) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const int handed = ::dup(slave);
    fd_inherited_add(handed);  // as a board hands it over
    auto line = open_ok("fd:" + std::to_string(handed));
    ASSERT_TRUE(line);
    termios t{};
    tcgetattr(slave, &t);
    EXPECT_EQ(t.c_lflag & ICANON, 0u);
    line->close();
    tcgetattr(slave, &t);
    EXPECT_NE(t.c_lflag & ICANON, 0u);
    ::close(slave);
    ::close(master);
}

TEST(LinePty, SpeedAndFramingReachTermios) {
    int master = -1, slave = -1;
    char name[128];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    auto line = open_ok(name);
    ASSERT_TRUE(line);
    line->set_speed(19200, 7, 'E', 2);
    termios t{};
    tcgetattr(slave, &t);
    // A pty keeps the speed and stop bits; it forces 8 bits without parity.
    EXPECT_EQ(cfgetospeed(&t), B19200);
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    line->set_speed(2400, 8, 'N', 1);
    tcgetattr(slave, &t);
    EXPECT_EQ(cfgetospeed(&t), B2400);
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
    line->close();
    ::close(slave);
    ::close(master);
}

TEST(LineOpen, FailuresSayWhy) {
    struct Case {
        const char* value;
        const char* reason;
    };
    const Case cases[] = {
        {"fd:abc", "expected fd:N"},
        {"fd:987", "descriptor 987 is not open"},
        {"listen:127.0.0.1:99999", "bad port number"},
        {"listen:127.0.0.1", "expected HOST:PORT"},
        {"listen:127.0.0.1:", "expected HOST:PORT"},
        {"connect:nohost", "expected HOST:PORT"},
        {"/nonexistent/ttyS9", "No such file or directory"},
        {"modem", "not a device path"},
        {"fd:0,raw,raw", "suffix ,raw given twice"},
        {"stdio,telnet,raw", "both ,raw and ,telnet"},
        {"/dev/ttyS0,telnet", ",telnet is for"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(line_open(c.value, error), nullptr) << c.value;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.value << ": " << error;
    }
}

TEST(LineOpen, ConnectRefusedSaysSo) {
    std::string error;
    EXPECT_EQ(line_open("connect:127.0.0.1:" + std::to_string(free_port()), error), nullptr);
    EXPECT_NE(error.find("Connection refused"), std::string::npos) << error;
}

TEST(LineRegistry, UnopenableLineNamesTheVariable) {
    ::setenv("VESTRA_COM7", "fd:abc", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(line_for_port(7), nullptr);
    EXPECT_EQ(line_for_port(7), nullptr);  // tried once only
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "Cannot open the line of COM7: VESTRA_COM7=fd:abc: expected fd:N with N a "
              "descriptor number\n");
    line_set_for_port(7, nullptr);
    ::unsetenv("VESTRA_COM7");
}

TEST(LineRegistry, StdioCallerKeepsTheConsoleHeadless) {
    ::unsetenv("WIREKIN_CONSOLE");
    lines_prepare_console();
    EXPECT_EQ(std::getenv("WIREKIN_CONSOLE"), nullptr);
    for (const char* value : {"stdio,raw", "stdio,telnet"}) {
        ::unsetenv("WIREKIN_CONSOLE");
        ::setenv("VESTRA_COM3", value, 1);
        lines_prepare_console();
        ASSERT_NE(std::getenv("WIREKIN_CONSOLE"), nullptr) << value;
        EXPECT_STREQ(std::getenv("WIREKIN_CONSOLE"), "none");
    }
    ::unsetenv("VESTRA_COM3");
}

TEST(LineRegistry, DefaultIsTheSerialDevice) {
    ::unsetenv("VESTRA_COM2");
    EXPECT_EQ(line_value_for_port(2), "/dev/ttyS1");
    ::setenv("VESTRA_COM2", "stdio", 1);
    EXPECT_EQ(line_value_for_port(2), "stdio");
    ::unsetenv("VESTRA_COM2");
}

TEST(LineRegistry, OpensLazilyAndKeepsTheLine) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    fd_inherited_add(sv[0]);  // as a board hands it over
    ::setenv("VESTRA_COM6", ("fd:" + std::to_string(sv[0])).c_str(), 1);
    EXPECT_EQ(line_if_open(6), nullptr);
    Line* line = line_for_port(6);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line_for_port(6), line);
    write_text(*line, "q");
    lines_flush_all();
    EXPECT_EQ(drain(sv[1], 1), "q");
    int fds[8];
    EXPECT_EQ(lines_poll_fds(fds, 8), 1);
    EXPECT_EQ(fds[0], sv[0]);
    line_set_for_port(6, nullptr);
    ::unsetenv("VESTRA_COM6");
    ::close(sv[1]);
}

}  // namespace
