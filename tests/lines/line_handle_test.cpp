// Which descriptors and paths can be a caller's line: only a descriptor the
// program was started with, and only one that carries a caller both ways; a
// path only when it is a terminal device. The ,detect probe reads a bounded
// type-ahead however much the caller sends.

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "lines/inherited_fds.h"
#include "lines/line.h"
#include "lines/line_charset.h"
#include "lines/line_handoff.h"
#include "lines/line_open.h"
#include "loopback_tcp.h"

namespace {

// The descriptors a case made; closed when the case is over.
struct Opened {
    std::vector<int> fds;
    ~Opened() {
        for (int fd : fds) ::close(fd);
    }
    int keep(int fd) {
        fds.push_back(fd);
        return fd;
    }
};

std::string temp_dir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp ? tmp : "/tmp") + "/line-handle-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// A connected TCP socket, the door's end of it.
int tcp_connection(Opened& o) {
    int port = 0;
    const int listener = o.keep(listener_on(port));
    EXPECT_GE(o.keep(connect_to(port)), 0);
    return ::accept(listener, nullptr, nullptr);
}

// The tests of this program hand over low numbers again and again: one of
// the program's own is moved above them.
int own_number(int fd) {
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 700);
    ::close(fd);
    return high;
}

struct HandleCase {
    const char* kind;
    // Makes the descriptor; handed over as a board would unless the case
    // is about one that was not.
    std::function<int(Opened&)> make;
    bool handed_over;
    const char* reason;  // nullptr: it becomes a line
};

const std::string g_dir = temp_dir();

const HandleCase kHandles[] = {
    {"a socket pair's end",
     [](Opened& o) {
         int sv[2];
         ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
         o.keep(sv[1]);
         return sv[0];
     },
     true, nullptr},
    {"a TCP connection", [](Opened& o) { return tcp_connection(o); }, true, nullptr},
    {"a pty",
     [](Opened& o) {
         int master = -1, slave = -1;
         ::openpty(&master, &slave, nullptr, nullptr, nullptr);
         o.keep(master);
         return slave;
     },
     true, nullptr},
    {"a pipe's read end",
     [](Opened& o) {
         int p[2];
         EXPECT_EQ(::pipe(p), 0);
         o.keep(p[1]);
         return p[0];
     },
     true, "is a pipe, which carries bytes one way only"},
    {"a pipe's write end",
     [](Opened& o) {
         int p[2];
         EXPECT_EQ(::pipe(p), 0);
         o.keep(p[0]);
         return p[1];
     },
     true, "is a pipe, which carries bytes one way only"},
    {"a listening socket",
     [](Opened&) {
         int port = 0;
         return listener_on(port);
     },
     true, "is a listening socket, not a caller's connection"},
    {"a datagram socket", [](Opened&) { return ::socket(AF_INET, SOCK_DGRAM, 0); }, true,
     "is a datagram or packet socket"},
    {"a regular file",
     [](Opened&) { return ::open((g_dir + "/file").c_str(), O_RDWR | O_CREAT, 0600); }, true,
     "is a regular file, not a socket or terminal ("},
    {"a directory", [](Opened&) { return ::open(g_dir.c_str(), O_RDONLY | O_DIRECTORY); }, true,
     "is a directory, not a socket or terminal ("},
    {"/dev/null", [](Opened&) { return ::open("/dev/null", O_RDWR); }, true,
     "is a character device that is not a terminal (/dev/null)"},
    {"a terminal open for reading only",
     [](Opened& o) {
         int master = -1, slave = -1;
         char name[128];
         ::openpty(&master, &slave, name, nullptr, nullptr);
         o.keep(master);
         o.keep(slave);
         return ::open(name, O_RDONLY | O_NOCTTY);
     },
     true, "is a terminal open for reading only"},
    {"a socket the program opened itself",
     [](Opened& o) {
         int sv[2];
         ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
         o.keep(sv[1]);
         return own_number(sv[0]);
     },
     false, "is not open (the program was not started with it)"},
    {"a closed number",
     [](Opened&) {
         const int fd = ::dup(2);
         ::close(fd);
         return fd;
     },
     false, "is not open (Bad file descriptor)"},
};

TEST(LineHandle, OnlyAnInheritedTwoWayDescriptorBecomesALine) {
    ASSERT_FALSE(g_dir.empty());
    for (const HandleCase& c : kHandles) {
        SCOPED_TRACE(c.kind);
        Opened o;
        const int fd = c.make(o);
        ASSERT_GE(fd, 0);
        if (c.handed_over) fd_inherited_add(fd);
        std::string reason;
        EXPECT_EQ(line_handle_usable(fd, reason), c.reason == nullptr) << reason;
        std::string error;
        auto line = line_open("fd:" + std::to_string(fd) + ",raw", error);
        EXPECT_EQ(line != nullptr, c.reason == nullptr) << error;
        if (line) {
            EXPECT_TRUE(line->carrier());
            line->close();  // the line owns the descriptor it was handed
            continue;
        }
        const std::string named = "descriptor " + std::to_string(fd) + " " + c.reason;
        EXPECT_EQ(reason.find(named), 0u) << reason;
        EXPECT_EQ(error, reason);
        o.keep(fd);
    }
}

TEST(LineHandle, TheProgramsOwnDescriptorsWereNotInherited) {
    EXPECT_TRUE(fd_inherited(STDERR_FILENO));
    int p[2];
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    p[0] = own_number(p[0]);
    p[1] = own_number(p[1]);
    EXPECT_FALSE(fd_inherited(p[0]));
    EXPECT_FALSE(fd_inherited(p[1]));
    ::close(p[0]);
    ::close(p[1]);
}

// A path names a serial device or a terminal; anything else is refused
// before it is opened, and a file is left exactly as it was.
TEST(LinePath, OnlyATerminalDeviceOpens) {
    ASSERT_FALSE(g_dir.empty());
    const std::string file = g_dir + "/ttyS0.typo";
    const std::string fifo = g_dir + "/fifo";
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_EQ(::write(fd, "keep me\n", 8), 8);
        ::close(fd);
    }
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct stat before {};
    ::stat(file.c_str(), &before);
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {file, " is a regular file, not a serial device or terminal"},
        {g_dir, " is a directory, not a serial device or terminal"},
        {fifo, " is a named pipe, not a serial device or terminal"},
        {"/dev/null", " is a character device but not a terminal (so no serial device or pty)"},
    };
    for (const Case& c : cases) {
        for (const char* suffix : {"", ",raw", ",utf8"}) {
            std::string error;
            EXPECT_EQ(line_open(c.path + suffix, error), nullptr) << c.path << suffix;
            EXPECT_EQ(error, c.path + c.reason) << c.path << suffix;
        }
    }
    struct stat after {};
    ::stat(file.c_str(), &after);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ::unlink(file.c_str());
    ::unlink(fifo.c_str());
}

// A caller who floods while the ,detect probe waits: the line takes the
// type-ahead and leaves the rest in the kernel, and every byte still
// reaches the program, in order.
TEST(LineProbe, AFloodIsReadOnlyAsFarAsTheTypeAhead) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    fd_inherited_add(sv[0]);
    ::fcntl(sv[1], F_SETFL, O_NONBLOCK);
    std::string sent;
    for (std::size_t i = 0; sent.size() < (1u << 20); ++i) {
        const std::string block(1000, static_cast<char>('a' + i % 26));
        const ssize_t put = ::write(sv[1], block.data(), block.size());
        if (put <= 0) break;
        sent.append(block, 0, static_cast<std::size_t>(put));
    }
    ASSERT_GT(sent.size(), 2 * kCharsetProbeReadMax);
    std::string error;
    auto line = line_open("fd:" + std::to_string(sv[0]) + ",raw,detect", error);
    ASSERT_TRUE(line) << error;
    for (int i = 0; i < 10; ++i) line->poll_input();  // no key taken: nothing more is read
    int unread = 0;
    ASSERT_EQ(::ioctl(sv[0], FIONREAD, &unread), 0);
    EXPECT_LE(sent.size() - static_cast<std::size_t>(unread), kCharsetProbeReadMax);
    std::string got;
    std::uint8_t buf[512];
    for (int idle = 0; got.size() < sent.size() && idle < 1000;) {
        const std::size_t n = line->read(buf, sizeof buf);
        got.append(reinterpret_cast<const char*>(buf), n);
        idle = n == 0 ? idle + 1 : 0;
    }
    EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size();
    line->close();
    ::close(sv[1]);
}

}  // namespace
