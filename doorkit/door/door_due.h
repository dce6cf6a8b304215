#pragma once
// What the door has due while it waits, so that a time-slice release sleeps
// until input comes or the earliest of these moments: the status line's next
// second while it is refreshed (its time-limit test with it) and the
// IDLETIME deadline. Outside such a wait a release stays short.

#include "doorkit/config/door_session.h"

// What one wait refreshes or watches by the door's clock.
struct DoorWaitDue {
    bool status_refresh = false;  // the wait refreshes the status line
    int idle_limit = 0;           // IDLETIME seconds, 0: off
    DoorTime idle_start{};        // where the IDLETIME wait began
};

// Marks the time-slice release of a wait for the span of a scope: only a
// release made inside one sleeps until input or what is due.
class DoorWaitScope {
  public:
    explicit DoorWaitScope(const DoorWaitDue& due);
    ~DoorWaitScope();
    DoorWaitScope(const DoorWaitScope&) = delete;
    DoorWaitScope& operator=(const DoorWaitScope&) = delete;

  private:
    DoorWaitDue due_;
    const DoorWaitScope* outer_;
    friend long long door_next_due_ns();
};

// The door's next due moment as a steady_clock time in nanoseconds (-1:
// nothing, the release may sleep until input); the time-slice release asks it.
long long door_next_due_ns();
