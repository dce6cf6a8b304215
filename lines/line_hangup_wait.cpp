// The wait of a prompt that reads only the local keyboard: it wakes for a
// local key, a caller who hangs up or a signal, never for the caller's keys,
// which stay unread until the door asks for them.

#include "lines/line_hangup_wait.h"

#include <poll.h>

#include <array>

#include "console/console.h"
#include "lines/line_registry.h"

namespace {

HangUpWaitStep wait_step = nullptr;

void run_step() {
    if (wait_step) wait_step();
}

}  // namespace

void lines_set_hang_up_wait_step(HangUpWaitStep step) {
    wait_step = step;
}

// The layer above steps before and after, as at a time-slice release.
HangUpWake lines_wait_for_hang_up(int key_fd, int timeout_ms, bool watch_lines) {
    run_step();
    std::array<pollfd, 9> fds{};
    int n = 0;
    if (key_fd >= 0) fds[static_cast<std::size_t>(n++)] = {key_fd, POLLIN, 0};
    const int first_line = n;
    if (watch_lines) {
        std::array<int, 8> line_fds{};
        const int k = lines_poll_fds(line_fds.data(), static_cast<int>(line_fds.size()));
        // POLLRDHUP alone: bytes waiting to be read do not wake, a peer that
        // went does (POLLHUP and POLLERR are always reported).
        for (int i = 0; i < k; ++i)
            fds[static_cast<std::size_t>(n++)] = {line_fds[static_cast<std::size_t>(i)], POLLRDHUP,
                                                  0};
    }
    const int ready = con_wait(fds.data(), n, timeout_ms);
    run_step();
    if (ready <= 0) return HangUpWake::kNothing;
    for (int i = first_line; i < n; ++i)
        if (fds[static_cast<std::size_t>(i)].revents != 0) return HangUpWake::kLine;
    return HangUpWake::kKeys;
}
