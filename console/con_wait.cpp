// The one way the program waits: poll() on what the caller watches plus a
// pipe that the signal handlers write, so Break and the termination signals
// wake every wait however close to its start they come.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "common/monotonic_clock.h"
#include "console/con_internal.h"

namespace {

// The pipe lives as long as the process and is never closed: a signal
// handler may write to it up to the last instruction, so it is held as plain
// descriptors, not by an owner whose destructor would close it at exit.
int g_wake_read = -1;
volatile int g_wake_write = -1;
// Set by every handler before it writes the pipe: a wake that emptying the
// pipe took away is still seen (a repaint after Ctrl+Z and fg, a resize, a
// hang-up), even when the signal came after the caller's own look at its flags.
volatile std::sig_atomic_t g_wake_pending = 0;
ConSleepFn g_sleep = nullptr;

// The bytes only say "look at the flags"; the flags say what came.
void drain_wake_pipe() {
    if (g_wake_read < 0) return;
    char buf[64];
    while (::read(g_wake_read, buf, sizeof buf) > 0) {
    }
}

timespec from_ns(long long ns) {
    return {static_cast<time_t>(ns / 1'000'000'000LL), static_cast<long>(ns % 1'000'000'000LL)};
}

// ppoll over the caller's descriptors and the attached consoles' ones: a
// wake for a console alone is served here and the wait goes on, keys from a
// console end it as an interruption would (rc 1, no descriptor of the caller).
int poll_with_consoles(pollfd* all, int total, int room, long long timeout_ns) {
    const long long end = timeout_ns < 0 ? -1 : monotonic_ns() + timeout_ns;
    for (;;) {
        long long wait = end < 0 ? -1 : std::max(0LL, end - monotonic_ns());
        const int extra = con_attach_poll_fds(all + total, room - total, wait);
        const timespec ts = from_ns(wait);
        const int rc = ::ppoll(all, static_cast<nfds_t>(total) + static_cast<nfds_t>(extra),
                               wait < 0 ? nullptr : &ts, nullptr);
        if (extra == 0 || rc < 0) return rc;
        const bool keys = con_attach_serve(all + total, extra);
        int mine = 0;
        for (int i = 0; i < total; ++i) mine += all[i].revents != 0 ? 1 : 0;
        if (mine > 0 || keys) return keys && mine == 0 ? 1 : mine;
        if (end >= 0 && monotonic_ns() >= end) return 0;
    }
}

}  // namespace

void con_wake_setup() {
    if (g_wake_read >= 0) return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_wake_read = fds[0];
    g_wake_write = fds[1];
}

void con_wake_from_signal() {
    g_wake_pending = 1;
    const int fd = g_wake_write;
    if (fd < 0) return;
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);  // a full pipe already wakes
    errno = saved;
}

void con_act_on_signals() {
    if (con_sig_break_pending()) con_check_break();
    const int sig = con_sig_term_pending();
    if (sig != 0) con_terminate_by_signal(sig);
}

void con_set_sleep(ConSleepFn sleep) {
    g_sleep = sleep;
}

bool con_sleep_replaced() {
    return g_sleep != nullptr;
}

// The flags are tested after the pipe is emptied: a signal before the test
// is seen by it, one after it leaves a byte that ends the poll at once. A
// signal that is no ending ends the wait as an interrupted poll would, so
// that the caller acts on it (repaints, looks at its line).
int con_wait_ns(pollfd* fds, int count, long long timeout_ns) {
    if (timeout_ns == 0) {
        con_act_on_signals();
        con_attach_pump();
        return count > 0 ? ::poll(fds, static_cast<nfds_t>(count), 0) : 0;
    }
    drain_wake_pipe();
    con_act_on_signals();
    if (g_wake_pending) {
        g_wake_pending = 0;
        errno = EINTR;
        return -1;
    }
    if (count == 0 && timeout_ns != 0 && g_sleep) {
        g_sleep(timeout_ns < 0 ? -1 : static_cast<int>((timeout_ns + 999'999) / 1'000'000));
        con_act_on_signals();
        return 0;
    }
    std::array<pollfd, 32> all{};
    const int n =
        count < static_cast<int>(all.size()) - 1 ? count : static_cast<int>(all.size()) - 1;
    for (int i = 0; i < n; ++i) {
        all[static_cast<std::size_t>(i)] = fds[i];
        all[static_cast<std::size_t>(i)].revents = 0;
    }
    int total = n;
    if (g_wake_read >= 0) all[static_cast<std::size_t>(total++)] = {g_wake_read, POLLIN, 0};
    const int rc = poll_with_consoles(all.data(), total, static_cast<int>(all.size()), timeout_ns);
    const int saved = errno;
    int ready = 0;
    for (int i = 0; i < n; ++i) {
        fds[i].revents = all[static_cast<std::size_t>(i)].revents;
        if (fds[i].revents) ++ready;
    }
    con_act_on_signals();
    if (rc > 0 && ready == 0) {  // only the wake-up pipe: a signal, as if poll had been interrupted
        errno = EINTR;
        return -1;
    }
    errno = saved;
    return rc < 0 ? -1 : ready;
}

int con_wait(pollfd* fds, int count, int timeout_ms) {
    return con_wait_ns(fds, count,
                       timeout_ms < 0 ? -1 : static_cast<long long>(timeout_ms) * 1'000'000LL);
}
