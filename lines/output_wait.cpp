// The waits of output for a caller who takes nothing: stall rules, the
// door's look at the sysop's side, and the end of waiting at the door's end.

#include "lines/output_wait.h"

#include <algorithm>

#include "lines/line.h"
#include "lines/line_registry.h"

namespace {

// While the caller stands still the wait pauses this long per round: the
// descriptor taking more wakes it at once, and the sysop's keys are seen
// within this time.
constexpr int kStallPauseMs = 10;

OutputWaitHook g_hook = nullptr;
int g_in_stall_hook = 0;  // the door is handling a stall: its own output never waits
long long (*g_clock)() = nullptr;

}  // namespace

void output_wait_set_hook(OutputWaitHook hook) {
    g_hook = hook;
}

bool output_wait_refused() {
    return output_wait_abandoned() || g_in_stall_hook > 0;
}

void output_wait_set_clock(long long (*clock)()) {
    g_clock = clock;
}

long long output_wait_now() {
    return g_clock ? g_clock() : line_clock_ms();
}

void output_wait_reset() {
    g_hook = nullptr;
    output_wait_unabandon();
    g_in_stall_hook = 0;
    g_clock = nullptr;
}

// The wait ended because the line took enough: the door acts on what it put
// off. Not after a rule or the door's end ended it, nor inside the door's own
// handling of a stall.
void OutputWait::end_stall() {
    if (!ended_ && !output_wait_abandoned() && g_in_stall_hook == 0 && g_hook)
        g_hook(OutputWaitPhase::kMoved);
}

// A room wait the door's own stall handling makes ends at once; once the
// door no longer waits, any wait ends when the lines stand still; otherwise
// the stall rules, and the door's hook while the caller stands still.
bool OutputWait::pass() {
    if (ended_) return false;
    const long long now = output_wait_now();
    if (start_ms_ < 0) start_ms_ = now;
    if (kind_ == OutputWaitKind::kRoom && g_in_stall_hook > 0) {
        ended_ = true;
        return false;
    }
    if (output_wait_abandoned()) {
        ended_ = now - lines_output_moved_ms(now) >= kAbandonedStillMs;
        return !ended_;
    }
    if (lines_end_stalled_callers(start_ms_, now)) {
        ended_ = true;
        return false;
    }
    if (now - std::max(start_ms_, lines_output_moved_ms(now)) < kStallPollAfterMs) return true;
    if (g_hook && g_in_stall_hook == 0) {
        told_stall_ = true;
        ++g_in_stall_hook;
        g_hook(OutputWaitPhase::kStalled);
        --g_in_stall_hook;
    }
    if (output_wait_abandoned()) return pass();
    lines_wait_moving(kStallPauseMs);
    return true;
}
