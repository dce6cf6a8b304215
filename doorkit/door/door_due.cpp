// The door's deadlines for the time-slice release: the status line's next
// second and the IDLETIME deadline of the wait in progress.

#include "doorkit/door/door_due.h"

#include <ctime>

#include <algorithm>

#include "common/monotonic_clock.h"
#include "doorkit/door/door.h"
#include "doorkit/door/door_status.h"

namespace {

constexpr long long kSecondNs = 1'000'000'000LL;
// A release outside a key wait (start-up report, eject, RIP probe) is short.
constexpr long long kSliceNs = 10'000'000LL;

const DoorWaitScope* g_innermost = nullptr;

// The door's clock is local time, whose seconds turn with the system clock's.
long long next_second_ns(long long now) {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return now + (kSecondNs - ts.tv_nsec);
}

long long earlier(long long a, long long b) {
    return a < 0 ? b : std::min(a, b);
}

}  // namespace

DoorWaitScope::DoorWaitScope(const DoorWaitDue& due) : due_(due), outer_(g_innermost) {
    g_innermost = this;
}

DoorWaitScope::~DoorWaitScope() {
    g_innermost = outer_;
}

long long door_next_due_ns() {
    const long long now = monotonic_ns();
    if (!g_innermost) return now + kSliceNs;
    const DoorWaitDue& due = g_innermost->due_;
    long long at = -1;
    if (due.status_refresh && door_session.status_line_on) {
        if (door_status_stale()) return now;  // the refresh is some polls away
        at = next_second_ns(now);
    }
    if (due.idle_limit > 0) {
        // IDLETIME has passed once more than idle_limit whole seconds show.
        const DoorTime e = door_elapsed(door_now(), due.idle_start);
        const long long left = due.idle_limit + 1 - (e.hour * 3600LL + e.minute * 60LL + e.second);
        at = earlier(at, left <= 0 ? now : next_second_ns(now) + (left - 1) * kSecondNs);
    }
    return at;
}
