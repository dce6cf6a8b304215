// Data files read by DOS name: whole or chunk by chunk.

#include "common/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "common/dos_error.h"
#include "common/dos_path.h"
#include "common/eintr_retry.h"
#include "common/regular_file.h"

bool DataReader::open(std::string_view dos_name, Mode mode) {
    // Any file from an earlier open is closed first, so after a failed open the reader holds none
    // and read returns -1.
    fd_.reset();
    error_ = 0;
    const DosResolved where = dos_resolve(dos_name);
    if (where.error != 0) {
        error_ = where.error;
        return false;
    }
    fd_ = open_regular_file(where.host, mode == Mode::kRead ? O_RDONLY : O_RDWR, error_);
    return fd_.valid();
}

long DataReader::read(std::span<char> buf) {
    if (!fd_.valid()) return -1;
    return static_cast<long>(
        retry_eintr([&] { return ::read(fd_.get(), buf.data(), buf.size()); }));
}

namespace {

// Opens an existing log without O_CREAT (a FIFO stays a FIFO) and never
// waits: a FIFO that nobody reads gives ENXIO at once. Only a regular file or
// a FIFO is kept; anything else is refused before it is opened, and checked
// again once open, since the name may have changed in between.
UniqueFd open_existing_log(const std::string& host, const struct stat& named, int& host_error) {
    if (!S_ISREG(named.st_mode) && !S_ISFIFO(named.st_mode)) {
        host_error = kNotALogFile;
        return {};
    }
    UniqueFd fd(retry_eintr([&] {
        return ::open(host.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }));
    if (!fd.valid()) {
        host_error = errno;
        return {};
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 ||
        (!S_ISREG(opened.st_mode) && !S_ISFIFO(opened.st_mode))) {
        host_error = kNotALogFile;
        return {};
    }
    host_error = 0;
    return fd;
}

}  // namespace

UniqueFd dos_open_append(std::string_view dos_name, int& host_error) {
    const DosResolved where = dos_resolve(dos_name, true);
    host_error = ENOENT;
    if (where.error != 0) return {};
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat named {};
        if (::stat(where.host.c_str(), &named) == 0)
            return open_existing_log(where.host, named, host_error);
        if (errno != ENOENT) {
            host_error = errno;
            return {};
        }
        // Missing: made as a regular file; another node may make it first.
        UniqueFd fd(retry_eintr([&] {
            return ::open(where.host.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0644);
        }));
        if (fd.valid()) {
            host_error = 0;
            return fd;
        }
        host_error = errno;
        if (errno != EEXIST) return {};
    }
    return {};
}

std::string dos_read_whole_file(std::string_view dos_name, DataReader::Mode mode) {
    DataReader reader;
    if (!reader.open(dos_name, mode)) runtime_error(reader.error(), dos_name, "open");
    std::string bytes;
    std::array<char, 65536> chunk{};
    for (;;) {
        const long n = reader.read(chunk);
        // A failure part way ends the program, so a caller never receives a truncated text.
        if (n < 0) runtime_error(kDosDiskRead, dos_name, "read");
        // Only a count of 0 ends the loop; a short chunk is appended and reading goes on. A
        // 70000-byte file typically arrives as 65536, 4464, then 0.
        if (n == 0) return bytes;
        bytes.append(chunk.data(), static_cast<std::size_t>(n));
    }
}
