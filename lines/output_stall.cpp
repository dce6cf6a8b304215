// The stall rules, and the door's giving up on its caller.

#include "lines/output_stall.h"

namespace {

bool g_abandoned = false;

}  // namespace

bool output_stall_rule(std::size_t queued, long long still_since_ms, long long moved_ms,
                       long long now_ms) {
    if (queued == 0) return false;
    if (queued > kStallQueueBytes && now_ms - moved_ms >= kStallQueueMs) return true;
    return now_ms - still_since_ms >= kStallWaitMs;
}

void output_wait_abandon() {
    g_abandoned = true;
}

bool output_wait_abandoned() {
    return g_abandoned;
}

void output_wait_unabandon() {
    g_abandoned = false;
}
