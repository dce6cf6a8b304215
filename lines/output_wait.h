#pragma once
// The waits of output for a caller who takes nothing (a full socket, CTS
// low, a full queue). Every such wait of the drivers runs through an
// OutputWait: it applies the stall rules that end a dead caller as carrier
// loss, lets the door look at the sysop's keys and the time limit while the
// caller stands still, and once the door no longer waits for its caller (it
// is ending: F10, the time limit, Break, a termination signal, the end of
// the program) lasts only while output moves.

#include <cstddef>

#include "lines/output_stall.h"

// What the door is told: the caller stands still (look at the sysop's keys
// and the time limit; output the door makes from the hook is dropped rather
// than waited for), or output moves again after such a stall.
enum class OutputWaitPhase { kStalled, kMoved };
using OutputWaitHook = void (*)(OutputWaitPhase phase);
void output_wait_set_hook(OutputWaitHook hook);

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
