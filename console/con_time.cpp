// Delay and clock. The delay sleeps instead of spinning, with the screen
// flushed first and Break and the termination signals acted on as soon as
// they come.

#include <ctime>

#include "console/con_internal.h"

namespace {

long long now_ns(clockid_t clock) {
    timespec ts{};
    ::clock_gettime(clock, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace

// A delay shorter than a frame only draws when a frame is due, so a loop of
// tiny delays stays within the frame cap.
void con_delay(int ms) {
    con_enter();
    if (ms >= 16) {
        g_backend->flush();
    } else {
        g_backend->tick();
    }
    if (con_sleep_replaced()) {  // tests: the time passes at once
        con_run_wait_hook(false);
        if (ms > 0) con_wait_ns(nullptr, 0, static_cast<long long>(ms) * 1000000LL);
        con_enter();
        return;
    }
    const long long end = now_ns(CLOCK_MONOTONIC) + static_cast<long long>(ms) * 1000000LL;
    for (;;) {
        const int hook_ms = con_run_wait_hook(false);
        long long left = end - now_ns(CLOCK_MONOTONIC);
        if (left <= 0) break;
        if (hook_ms >= 0 && static_cast<long long>(hook_ms) * 1000000LL < left)
            left = static_cast<long long>(hook_ms) * 1000000LL;
        if (con_wait_ns(nullptr, 0, left) < 0) {
            // A signal that is no ending: a repaint after resume or a resize.
            con_enter();
            g_backend->flush();
        }
    }
    con_enter();
}

ConClock con_clock() {
    con_enter();
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    ConClock c;
    c.hour = local.tm_hour;
    c.minute = local.tm_min;
    c.second = local.tm_sec;
    c.hundredths = static_cast<int>(ts.tv_nsec / 10000000L);
    return c;
}
