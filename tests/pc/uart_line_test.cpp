// The UART model over real descriptors: the time-slice wait picks up what a
// caller sends, output leaves at the waits, and standard input/output lines.

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "console/console.h"
#include "lines/inherited_fds.h"
#include "lines/line.h"
#include "lines/line_open.h"
#include "lines/line_registry.h"
#include "pc/dos_bios.h"
#include "pc/port_io.h"
#include "pc/uart16550.h"

namespace {

constexpr std::uint16_t kCom2 = 0x2F8;

std::string received;

// Waits for fd to become readable.
bool wait_readable(int fd, int ms) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, ms);
        if (ready < 0 && errno == EINTR) continue;
        return ready == 1;
    }
}

// A minimal receive handler on IRQ 3.
void rx_handler() {
    while (!(port_in(kCom2 + kUartIir) & 1)) received.push_back(static_cast<char>(port_in(kCom2)));
    port_out(0x20, 0x20);
}

class UartOverSocket : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        fd_inherited_add(sv[0]);  // as a board hands it over
        ::setenv("VESTRA_COM2", ("fd:" + std::to_string(sv[0])).c_str(), 1);
        hw_reset();
        received.clear();
    }
    void TearDown() override {
        uart_model_attach(2, nullptr);
        line_set_for_port(2, nullptr);
        ::unsetenv("VESTRA_COM2");
        ::close(sv[1]);
        hw_reset();
    }
    int sv[2] = {-1, -1};
};

TEST_F(UartOverSocket, FirstAccessOpensTheLineOfItsPort) {
    EXPECT_EQ(line_if_open(2), nullptr);
    EXPECT_EQ(port_in(kCom2 + kUartMsr) & (kMsrDcd | kMsrCts), kMsrDcd | kMsrCts);
    EXPECT_NE(line_if_open(2), nullptr);
}

TEST_F(UartOverSocket, IdleWaitDeliversWhatTheCallerSent) {
    set_int_vector(0x0B, rx_handler);
    port_out(kCom2 + kUartIer, 0x01);
    port_out(kCom2 + kUartMcr, 0x0B);
    port_out(0x21, 0xF7);
    ASSERT_EQ(::write(sv[1], "key", 3), 3);
    for (int i = 0; i < 100 && received.size() < 3; ++i) dos_idle_wait(10);
    EXPECT_EQ(received, "key");
}

TEST_F(UartOverSocket, TransmittedBytesLeaveAtTheNextWait) {
    port_out(kCom2, 'o');
    port_out(kCom2, 'k');
    hw_idle();
    char buf[8] = {};
    ASSERT_TRUE(wait_readable(sv[1], 2000));
    EXPECT_EQ(::read(sv[1], buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf, 2), "ok");
}

// A program that sends and then waits where the line does not see it (a
// console delay, local line input) still gets its bytes out: the console
// runs the wait hook the door kit fills with the lines' flush.
TEST_F(UartOverSocket, QueuedBytesLeaveAtAConsoleWait) {
    const ConWaitHook old = con_set_wait_hook([](bool) { return lines_flush_and_watch(); });
    port_out(kCom2, 'p');
    port_out(kCom2, 'q');
    con_delay(1);
    con_set_wait_hook(old);
    char buf[8] = {};
    ASSERT_TRUE(wait_readable(sv[1], 2000));
    EXPECT_EQ(::read(sv[1], buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf, 2), "pq");
}

TEST_F(UartOverSocket, CallerHangingUpDropsDcd) {
    port_in(kCom2 + kUartMsr);
    ::close(sv[1]);
    sv[1] = -1;
    std::uint8_t msr = 0;
    for (int i = 0; i < 100; ++i) {
        dos_idle_wait(10);
        msr = port_in(kCom2 + kUartMsr);
        if (!(msr & kMsrDcd)) break;
    }
    EXPECT_EQ(msr & kMsrDcd, 0);
}

// Standard input and output as the line, in a child whose fds 0 and 1 are a socket.
TEST(StdioLineDeathTest, CarrierUntilEndOfInput) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(sv[0], 0);
        ::dup2(sv[0], 1);
        ::close(sv[1]);
        std::string error;
        auto line = line_open("stdio", error);
        if (!line) ::_exit(10);
        std::uint8_t b = 0;
        for (int i = 0; i < 200 && line->read(&b, 1) == 0; ++i) ::usleep(10000);
        if (b != 'x') ::_exit(11);
        line->write_byte('y');
        line->flush();
        for (int i = 0; i < 200 && line->carrier(); ++i) {
            line->poll_input();
            ::usleep(10000);
        }
        ::_exit(line->carrier() ? 12 : 0);
    }
    ::close(sv[0]);
    ASSERT_EQ(::write(sv[1], "x", 1), 1);
    char c = 0;
    ASSERT_TRUE(wait_readable(sv[1], 3000));
    EXPECT_EQ(::read(sv[1], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    ::shutdown(sv[1], SHUT_WR);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(sv[1]);
}

TEST(StdioLineDeathTest, SighupIsCarrierLoss) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(sv[0], 0);
        ::dup2(sv[0], 1);
        std::string error;
        auto line = line_open("stdio", error);
        if (!line || !line->carrier()) ::_exit(10);
        ::raise(SIGHUP);
        ::_exit(line->carrier() ? 11 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(sv[0]);
    ::close(sv[1]);
}

}  // namespace
