#include "common/regular_file.h"
#include "common/eintr_retry.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "common/dos_error.h"

// The kind is looked at before the open, so that a device node is never
// opened at all, and again on the open descriptor, which is what is read.
// O_NONBLOCK keeps the open of a FIFO swapped in between from waiting for a
// writer.
UniqueFd open_regular_file(const std::string& host_path, int flags, int& error) {
    error = 0;
    struct stat st {};
    if (::stat(host_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = kDosAccessDenied;
        return {};
    }
    UniqueFd fd(retry_eintr(
        [&] { return ::open(host_path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
    if (!fd.valid()) {
        error = errno == ENXIO ? kDosAccessDenied : dos_error_from_errno(errno);
        return {};
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = kDosAccessDenied;
        return {};
    }
    const int fl = ::fcntl(fd.get(), F_GETFL);
    if (fl >= 0) ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}
