#pragma once
// The sysop's side of an output wait for a caller who takes nothing: the
// door stays in the sysop's hands while its output stands still.

#include "lines/output_wait.h"

// The output waits' hook (door_start installs it for a remote session).
// While the caller stands still: F10 ejects at once (the caller is no longer
// waited for, so the eject text shows locally whatever the line does); Break
// and a termination signal are acted on at once, by the console's look at
// the keyboard; the status row keeps its clock and time limit when it is on.
// The other function keys, and plain keys, are kept: once output moves again
// the function keys are acted on and the plain keys go back to the keyboard
// queue for the next key read.
void door_output_stalled(OutputWaitPhase phase);
