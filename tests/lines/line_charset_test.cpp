// The character set suffixes on real descriptor lines: how the value is
// read, the translation both ways over a socket pair, and the probe of a
// ,detect line against a caller whose answer is already waiting.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "lines/inherited_fds.h"
#include "lines/line.h"
#include "lines/line_open.h"
#include "lines/line_registry.h"
#include "lines/line_suffix.h"

namespace {

TEST(LineSuffixes, AnyOrderEachOnce) {
    struct Case {
        std::string value;
        bool ok;
        std::string rest;
        bool raw;
        LineCharset charset;
    };
    const Case cases[] = {
        {"listen:127.0.0.1:23", true, "listen:127.0.0.1:23", false, LineCharset::kCp437},
        {"listen:127.0.0.1:23,utf8", true, "listen:127.0.0.1:23", false, LineCharset::kUtf8},
        {"fd:3,raw,detect", true, "fd:3", true, LineCharset::kDetect},
        {"fd:3,detect,raw", true, "fd:3", true, LineCharset::kDetect},
        {"stdio,cp437", true, "stdio", false, LineCharset::kCp437},
        {"/dev/ttyS0,raw", true, "/dev/ttyS0", true, LineCharset::kCp437},
        {"fd:3,utf", true, "fd:3,utf", false, LineCharset::kCp437},  // not ours: the value's
        {"fd:3,raw,raw", false, "", false, LineCharset::kCp437},
        {"fd:3,utf8,raw,cp437", false, "", false, LineCharset::kCp437},
        {"fd:3,utf8,utf8", false, "", false, LineCharset::kCp437},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string_view value = c.value;
        LineSuffixes s;
        std::string error;
        ASSERT_EQ(line_take_suffixes(value, s, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error, "");
            continue;
        }
        EXPECT_EQ(value, c.rest);
        EXPECT_EQ(s.raw, c.raw);
        EXPECT_EQ(s.charset, c.charset);
    }
}

TEST(LineSuffixes, TwiceIsAnOpenError) {
    std::string error;
    EXPECT_EQ(line_open("fd:0,utf8,detect", error), nullptr);
    EXPECT_NE(error.find("detect"), std::string::npos) << error;
}

// A caller on standard input and output keeps the local console headless
// whatever suffixes follow "stdio".
TEST(LineSuffixes, StdioWithACharsetKeepsTheConsoleHeadless) {
    for (const char* value : {"stdio,utf8", "stdio,detect,raw"}) {
        SCOPED_TRACE(value);
        ::unsetenv("WIREKIN_CONSOLE");
        ::setenv("VESTRA_COM4", value, 1);
        lines_prepare_console();
        ASSERT_NE(std::getenv("WIREKIN_CONSOLE"), nullptr);
        EXPECT_STREQ(std::getenv("WIREKIN_CONSOLE"), "none");
    }
    ::unsetenv("VESTRA_COM4");
    ::setenv("WIREKIN_CONSOLE", "none", 1);
}

// ---------------------------------------------------------------------------
// Over a socket pair: the test holds the caller's end.

struct Pair {
    Pair() {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
        fd_inherited_add(fd[0]);  // as a board hands it over
    }
    ~Pair() {
        if (fd[1] >= 0) ::close(fd[1]);
    }
    std::string door_value(const std::string& suffixes) const {
        return "fd:" + std::to_string(fd[0]) + suffixes;
    }
    void caller_sends(const std::string& s) const {
        ASSERT_EQ(::write(fd[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }
    // What the door sent, as far as it arrives in a short while.
    std::string caller_receives(std::size_t want) const {
        std::string got;
        while (got.size() < want) {
            pollfd p{fd[1], POLLIN, 0};
            const int ready = ::poll(&p, 1, 2000);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            char buf[4096];
            const ssize_t n = ::read(fd[1], buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    int fd[2] = {-1, -1};
};

std::unique_ptr<Line> open_ok(const std::string& value) {
    std::string error;
    auto line = line_open(value, error);
    EXPECT_NE(line, nullptr) << value << ": " << error;
    return line;
}

void door_writes(Line& line, const std::string& s) {
    line.write(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    line.flush();
}

// What the program reads once `want` bytes are there (or `tries` polls of
// 10 ms passed).
std::string door_reads(Line& line, std::size_t want, int tries = 200) {
    std::string got;
    for (int i = 0; i < tries && got.size() < want; ++i) {
        std::uint8_t buf[256];
        const std::size_t n = line.read(buf, sizeof buf);
        got.append(reinterpret_cast<const char*>(buf), n);
        if (n != 0) continue;
        pollfd p{line.poll_fd(), POLLIN, 0};
        ::poll(&p, 1, 10);
    }
    return got;
}

// With and without telnet framing: the glyphs go out as UTF-8 (which never
// holds FFh, so nothing is doubled), a typed é split over two writes comes
// in as 82h, and a typed FFh-glyph (no-break space) arrives as FFh.
TEST(LineCharsetOnSocket, Utf8TranslatesBothWays) {
    for (const char* framing : {",raw", ""}) {
        SCOPED_TRACE(framing);
        Pair pair;
        auto line = open_ok(pair.door_value(std::string(framing) + ",utf8"));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->charset(), LineCharset::kUtf8);
        EXPECT_FALSE(line->charset_detected());
        door_writes(*line, "\x1b[2J\x1b[31m\xdb\xff");
        const std::string want = "\x1b[2J\x1b[H\x1b[31m\u2588\u00a0";
        EXPECT_EQ(pair.caller_receives(want.size()), want);
        pair.caller_sends("\xc3");
        EXPECT_EQ(door_reads(*line, 1, 10), "");  // the line has read the first byte
        pair.caller_sends("\xa9\xc2\xa0");
        EXPECT_EQ(door_reads(*line, 2), "\x82\xff");
        line->close();
    }
}

TEST(LineCharsetOnSocket, Cp437IsTheDefaultAndChangesNothing) {
    for (const char* suffix : {",raw", ",raw,cp437"}) {
        SCOPED_TRACE(suffix);
        Pair pair;
        auto line = open_ok(pair.door_value(suffix));
        ASSERT_TRUE(line);
        door_writes(*line, "\x1b[2J\xdb");
        EXPECT_EQ(pair.caller_receives(5), "\x1b[2J\xdb");
        pair.caller_sends("\xc3\xa9");
        EXPECT_EQ(door_reads(*line, 2), "\xc3\xa9");
        EXPECT_EQ(line->charset(), LineCharset::kCp437);
        line->close();
    }
}

// The caller's terminal has answered by the time the line opens; keys it
// typed around the answer reach the program, the answer does not.
TEST(LineCharsetOnSocket, DetectReadsTheAnswer) {
    struct Case {
        const char* name;
        std::string caller_answers;
        LineCharset charset;
        std::string program_reads;
        std::string erase;  // the cells the probe used, blanked again
    };
    const Case cases[] = {
        {"UTF-8 terminal", "x\x1b[7;2R\xc3\xa9", LineCharset::kUtf8, "x\x82", "\r \r"},
        {"CP437 terminal", "x\x1b[7;3R\x82", LineCharset::kCp437, "x\x82", "\r  \r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        pair.caller_sends(c.caller_answers);
        auto line = open_ok(pair.door_value(",raw,detect"));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->charset(), c.charset);
        EXPECT_TRUE(line->charset_detected());
        EXPECT_EQ(door_reads(*line, c.program_reads.size()), c.program_reads);
        door_writes(*line, "menu");
        const std::string want = "\r\xc3\xa9\x1b[6n" + c.erase + "menu";
        EXPECT_EQ(pair.caller_receives(want.size()), want);
        line->close();
    }
}

// The door log asks through the port's number what the probe found.
TEST(LineCharsetOnSocket, DetectedCharsetByPort) {
    Pair pair;
    pair.caller_sends("\x1b[1;2R");
    line_set_for_port(3, open_ok(pair.door_value(",raw,detect")));
    EXPECT_EQ(line_detected_charset(3), "utf8");
    line_set_for_port(3, open_ok(Pair().door_value(",raw,utf8")));
    EXPECT_EQ(line_detected_charset(3), "");  // named, not found
    line_set_for_port(3, nullptr);
    EXPECT_EQ(line_detected_charset(3), "");
}

}  // namespace
