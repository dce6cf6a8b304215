#pragma once
// Temporary files that must not outlive the program: a replacement file not
// yet committed is removed on every way out, also when the program ends
// through the run-time error report or exit() before its destructor runs, and
// from a signal handler that ends the program at once.

#include <string>

void file_cleanup_add(const std::string& host_path);
void file_cleanup_remove(const std::string& host_path);
// Removes every registered file now (run-time error report, exit).
void file_cleanup_run();
// The same, async-signal-safe: only unlink() on paths stored beforehand, so a
// handler that must end the program without returning can call it.
void file_cleanup_run_from_signal();
