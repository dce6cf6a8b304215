#pragma once
// The late flush of the descriptor lines. Output waits in a line's buffer
// until the program's next wait; a wait the lines do not see (a console
// delay, local line input) is covered by a one-shot timer: a few
// milliseconds after bytes were queued its signal hands them over, unless
// line code is running at that moment, in which case that code re-arms the
// timer on its way out.

class FdLine;

// Installs the signal handler and creates the timer (once).
void late_flush_setup();
// Starts the timer unless it is running.
void late_flush_arm();
void late_flush_enlist(FdLine* line);
void late_flush_delist(FdLine* line);

// Marks line code as running for its lifetime, so the signal handler keeps
// off the buffers.
class LineCode {
  public:
    LineCode();
    ~LineCode();
    LineCode(const LineCode&) = delete;
    LineCode& operator=(const LineCode&) = delete;
};
