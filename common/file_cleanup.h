#pragma once
// Temporary files that must not outlive the program: a replacement file not
// yet committed is removed on every way out, also when the program ends
// through the run-time error report or exit() before its destructor runs.

#include <string>

void file_cleanup_add(const std::string& host_path);
void file_cleanup_remove(const std::string& host_path);
// Removes every registered file now (run-time error report, exit).
void file_cleanup_run();
// The same from a signal handler: only unlink(), on names copied into fixed
// storage when they were added.
void file_cleanup_run_from_signal();
