// The late flush of the descriptor lines' buffered output.

#include "platform/line_late_flush.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/line_fd.h"

namespace {

constexpr int kMaxLines = 16;
constexpr long kDelayNs = 5 * 1000 * 1000;

// The pointers themselves are volatile, since the handler can read a slot between any two steps of
// enlisting or delisting.
FdLine* volatile g_lines[kMaxLines] = {};
volatile std::sig_atomic_t g_in_line_code = 0;
volatile std::sig_atomic_t g_missed = 0;
volatile std::sig_atomic_t g_armed = 0;
bool g_ready = false;
timer_t g_timer{};

// Runs in the signal handler: only async-signal-safe calls below.
void on_timer(int) {
    // The interrupted code may not have read its own errno yet.
    const int saved = errno;
    // Cleared before the loop, or late_flush_arm would return early and bytes left over would get
    // no new timer.
    g_armed = 0;
    if (g_in_line_code) {
        g_missed = 1;
    } else {
        bool left = false;
        for (FdLine* line : g_lines)
            if (line && line->flush_from_signal()) left = true;
        if (left) late_flush_arm();
    }
    errno = saved;
}

}  // namespace

void late_flush_setup() {
    if (g_ready) return;
    struct sigaction sa {};
    sa.sa_handler = on_timer;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGALRM, &sa, nullptr) != 0) return;
    sigevent ev{};
    ev.sigev_notify = SIGEV_SIGNAL;
    ev.sigev_signo = SIGALRM;
    g_ready = timer_create(CLOCK_MONOTONIC, &ev, &g_timer) == 0;
}

void late_flush_arm() {
    if (!g_ready || g_armed) return;
    // Set before the timer starts: a signal landing ahead of a later store would leave it at 1
    // with nothing pending, blocking every further arm.
    g_armed = 1;
    itimerspec when{};
    when.it_value.tv_nsec = kDelayNs;
    timer_settime(g_timer, 0, &when, nullptr);
}

void late_flush_enlist(FdLine* line) {
    // With all 16 slots taken, the line is not enlisted and the handler passes it by.
    for (FdLine* volatile& slot : g_lines)
        if (!slot) {
            slot = line;
            return;
        }
}

void late_flush_delist(FdLine* line) {
    for (FdLine* volatile& slot : g_lines)
        if (slot == line) slot = nullptr;
}

LineCode::LineCode() {
    // A count, so nested objects hold the handler off until the outermost ends.
    g_in_line_code = g_in_line_code + 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

LineCode::~LineCode() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_in_line_code = g_in_line_code - 1;
    // A signal that came at count 2 or 1 set g_missed; only the drop to 0 re-arms.
    if (g_in_line_code == 0 && g_missed) {
        g_missed = 0;
        late_flush_arm();
    }
}
