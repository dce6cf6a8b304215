#pragma once
// Opening a data file: only a regular file opens. A FIFO, a device or a
// directory where the game keeps a data file is DOS error 5 (access denied),
// and the open never blocks on it, never reads it endlessly.

#include <string>

#include "common/unique_fd.h"

// Opens host_path with flags (O_RDONLY or O_RDWR, O_CLOEXEC added); the
// descriptor, in blocking mode, or none with error set to a DOS error number.
UniqueFd open_regular_file(const std::string& host_path, int flags, int& error);
