#pragma once
// Reading a data file by its DOS name, whole or in chunks, through the same
// rules as every other data file: the name resolves through the DOS path
// layer and only a regular file opens. And the one file opened for
// appending, a log.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/unique_fd.h"

class DataReader {
  public:
    enum class Mode { kRead, kReadWrite };

    // Opens a DOS name; false with error() set to a DOS error number.
    bool open(std::string_view dos_name, Mode mode = Mode::kRead);
    int error() const { return error_; }
    // The next bytes into buf: how many, 0 at the end, -1 on a read failure.
    long read(std::span<char> buf);

  private:
    UniqueFd fd_;
    int error_ = 0;
};

// The whole of an existing file; a missing or unreadable one ends the
// program with the run-time error report ("open" or "read"). kReadWrite
// opens it as an append would, so a read-only file is refused.
std::string dos_read_whole_file(std::string_view dos_name,
                                DataReader::Mode mode = DataReader::Mode::kRead);

// Opens a DOS name for appending whole lines (O_APPEND), never waiting
// (O_NONBLOCK): a regular file, made with mode 0644 when missing, or a FIFO
// that a process reads. None on failure, with host_error the errno that tells
// why (ENOENT when the name does not resolve, ENXIO for a FIFO that nobody
// reads) or kNotALogFile for anything else (a directory, a device).
inline constexpr int kNotALogFile = -1;
UniqueFd dos_open_append(std::string_view dos_name, int& host_error);
