#pragma once
// The wait of a prompt that reads only the local keyboard: it wakes for a
// local key, a caller who hangs up or a signal.

// Waits up to timeout_ms for a key on key_fd (-1: none), a signal or, when
// watch_lines, a line whose caller hung up; the bytes a caller sent do not
// end the wait. Gives what ended it: the time or a signal, key_fd, or a
// line's hang-up (or error).
enum class HangUpWake { kNothing, kKeys, kLine };
HangUpWake lines_wait_for_hang_up(int key_fd, int timeout_ms, bool watch_lines);

// What runs before and after that wait, installed by the layer above (the
// stand-in PC steps its hardware model, so that a hang-up seen on a line
// reaches the UART's DCD and the driver); nullptr: nothing.
using HangUpWaitStep = void (*)();
void lines_set_hang_up_wait_step(HangUpWaitStep step);
