#pragma once
// The descriptors the program was started with, recorded before it opens
// anything of its own, so that only a descriptor the board passed down can
// become a caller's line (fd:N, a DOOR32.SYS handle), never one the program
// opened itself (the wake-up pipe, the log, a file).

// The descriptor was open when the program started (or was counted as such).
bool fd_inherited(int fd);
// Counts fd as handed to the program at start: tests and benchmarks that
// stand in for the board call it for the descriptors they hand over.
void fd_inherited_add(int fd);
