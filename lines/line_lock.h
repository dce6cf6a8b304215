#pragma once
// One door per serial device: a device line is claimed with flock() on the
// open device and, where the lock directory is writable, with the
// /var/lock/LCK..<name> file that other serial programs look for (the pid in
// ten ASCII characters and a newline). A lock file whose process is gone is
// stale and taken over; the file is removed at every ending.

#include <string>
#include <string_view>

// Claims the device at `path`, open on `fd`, for this process; false with
// `error` naming the device and its holder ("process 1234", or "another
// process" when no lock file tells).
bool line_lock_device(const std::string& path, int fd, std::string& error);

// The lock file's name for a device: "/dev/ttyS0" -> "LCK..ttyS0",
// "/dev/pts/3" -> "LCK..pts_3" ("/" after "/dev/" written as "_").
std::string line_lock_file_name(std::string_view device_path);

// The directory of the lock files: /var/lock, or WIREKIN_LOCK_DIR (for tests).
std::string line_lock_dir();

// The pid a lock file's text holds (surrounding spaces and the newline
// allowed), or 0 when it holds none.
int line_lock_pid(std::string_view text);
