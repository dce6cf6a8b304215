// Sends the same bytes to a reader process twice: through com_send (front
// end, UART driver, hardware model, socket line) and by plain write() calls,
// and prints both rates.

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "doorkit/comm/com.h"
#include "lines/inherited_fds.h"
#include "lines/line.h"
#include "lines/line_registry.h"

namespace {

// A child that reads fd to its end and writes the byte count to report.
pid_t start_reader(int fd, int other, int report) {
    const pid_t pid = ::fork();
    // Everything below runs in the child. It first drops its inherited copy of the other end,
    // because while it held one its own read would never see the end of the stream.
    if (pid != 0) return pid;
    ::close(other);
    long long total = 0;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        total += n;
    }
    // Leaves with _exit, which skips the stdio flush: the second reader is forked after the first
    // result was printed, and a line still buffered then would come out twice.
    if (::write(report, &total, sizeof total) != sizeof total) ::_exit(1);
    ::_exit(0);
}

// Blocks until the reader has reported its count, then reaps it. A short or failed read of the
// report gives -1.
long long wait_reader(pid_t pid, int report) {
    long long total = 0;
    if (::read(report, &total, sizeof total) != sizeof total) total = -1;
    ::waitpid(pid, nullptr, 0);
    return total;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void through_com(std::size_t n, int report_w, int report_r) {
    int sv[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    fd_inherited_add(sv[0]);  // as a board hands it over
    const pid_t reader = start_reader(sv[1], sv[0], report_w);
    ::close(sv[1]);
    ::setenv("VESTRA_COM1", ("fd:" + std::to_string(sv[0])).c_str(), 1);
    com_select_internal();
    ComPortTable table;
    com_get_port_table(table);
    com_set_port_table(table);
    const auto t0 = std::chrono::steady_clock::now();
    com_open(1);
    com_set_speed(38400);
    for (std::size_t i = 0; i < n; ++i) com_send(static_cast<std::uint8_t>('A' + i % 26));
    com_drain();
    com_close(1);
    line_set_for_port(1, nullptr);  // closes the socket: the reader sees the end
    const long long got = wait_reader(reader, report_r);
    const double s = seconds_since(t0);
    std::printf("com_send  %lld bytes %.3f s %.0f bytes/s\n", got, s, static_cast<double>(got) / s);
}

void plain_copy(std::size_t n, int report_w, int report_r) {
    int sv[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    const pid_t reader = start_reader(sv[1], sv[0], report_w);
    ::close(sv[1]);
    std::string block(4096, 'x');
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t sent = 0; sent < n; sent += block.size()) {
        // The last block is cut to what remains: for n = 10000 the writes ask for 4096, 4096 and
        // 1808 bytes.
        const std::size_t k = n - sent < block.size() ? n - sent : block.size();
        if (::write(sv[0], block.data(), k) < 0) break;
    }
    ::close(sv[0]);
    // The sending end must be closed before this wait. Otherwise the reader would stay in read and
    // both processes would wait for each other.
    const long long got = wait_reader(reader, report_r);
    const double s = seconds_since(t0);
    std::printf("plain     %lld bytes %.3f s %.0f bytes/s\n", got, s, static_cast<double>(got) / s);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4000000;
    int report[2];
    if (::pipe(report) != 0) return 1;
    // The two runs share one report pipe, which works because each run collects its reader's count
    // before the next reader starts.
    through_com(n, report[1], report[0]);
    plain_copy(n, report[1], report[0]);
    return 0;
}
