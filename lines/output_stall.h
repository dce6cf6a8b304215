#pragma once
// When a caller who takes no output counts as gone (the stall rules), and
// whether the door still waits for its caller at all: what the lines' own
// queues and the output waits (lines/output_wait.h) both go by.

#include <cstddef>

// More than kStallQueueBytes queued and nothing taken for kStallQueueMs, or
// one output wait without progress for kStallWaitMs: the caller is gone.
inline constexpr std::size_t kStallQueueBytes = 1024 * 1024;
inline constexpr long long kStallQueueMs = 10000;
inline constexpr long long kStallWaitMs = 60000;
// A wait still this long without progress counts as a stall: the door's
// hook runs from then on (short waits of a slow caller leave it alone).
inline constexpr long long kStallPollAfterMs = 250;
// Once the door no longer waits for its caller, a wait ends after this
// without progress.
inline constexpr long long kAbandonedStillMs = 3000;

// Whether a line's output counts as dead: queued bytes, when the wait (or
// the line's output, if later) last moved, when the line last moved, now.
bool output_stall_rule(std::size_t queued, long long still_since_ms, long long moved_ms,
                       long long now_ms);

// The door no longer waits for its caller (it is ending): from now on a
// wait lasts only while the lines keep taking output, and ends (a byte that
// waited for room is dropped) once they have taken nothing for
// kAbandonedStillMs.
void output_wait_abandon();
bool output_wait_abandoned();
// Tests: waiting for the caller again, as at program start.
void output_wait_unabandon();
