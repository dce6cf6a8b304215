#pragma once
// The waits of output for a caller who takes nothing (a full socket, CTS
// low, a full queue). Every such wait of the drivers runs through an
// OutputWait: it applies the stall rules that end a dead caller as carrier
// loss, lets the door look at the sysop's keys and the time limit while the
// caller stands still, and once the door no longer waits for its caller (it
// is ending: F10, the time limit, Break, a termination signal, the end of
// the program) lasts only while output moves.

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

// What the door is told: the caller stands still (look at the sysop's keys
// and the time limit; output the door makes from the hook is dropped rather
// than waited for), or output moves again after such a stall.
enum class OutputWaitPhase { kStalled, kMoved };
using OutputWaitHook = void (*)(OutputWaitPhase phase);
void output_wait_set_hook(OutputWaitHook hook);

// The door no longer waits for its caller (it is ending): from now on a
// wait lasts only while the lines keep taking output, and ends (a byte that
// waited for room is dropped) once they have taken nothing for
// kAbandonedStillMs.
void output_wait_abandon();
bool output_wait_abandoned();
// A wait for room that ended without room gave up on the caller: the door
// no longer waits for it, or the output is the door's own, made while it
// handles a stall.
bool output_wait_refused();

enum class OutputWaitKind {
    kRoom,   // one byte waits for room in the line's queue
    kDrain,  // everything queued is to go out
};

// One output wait, from its start to its end.
class OutputWait {
  public:
    // Every byte a driver sends makes one; most never wait, so the
    // constructor and destructor cost nothing until the wait reports a stall.
    explicit OutputWait(OutputWaitKind kind = OutputWaitKind::kRoom) : kind_(kind) {}
    // A wait that told the door of a stall tells it when output moves on.
    ~OutputWait() {
        if (told_stall_) end_stall();
    }
    OutputWait(const OutputWait&) = delete;
    OutputWait& operator=(const OutputWait&) = delete;

    // One round of the wait, between its own looks at the line: false when
    // it must end now (a stall rule ended the caller, or the door has given
    // up on it). While the caller stands still it also pauses a little.
    bool pass();

  private:
    void end_stall();

    OutputWaitKind kind_;
    long long start_ms_ = -1;
    bool told_stall_ = false;
    bool ended_ = false;
};

// Tests: the clock of the waits (nullptr: line_clock_ms), and the state at
// program start (no hook, still waiting for the caller).
void output_wait_set_clock(long long (*clock)());
void output_wait_reset();
long long output_wait_now();
