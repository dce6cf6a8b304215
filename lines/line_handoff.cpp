// A line that the BBS names in its drop file rather than in VESTRA_COM<n>:
// the handle it passes down, used as fd:N when the variable is unset.

#include "lines/line_handoff.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lines/inherited_fds.h"

namespace {

std::array<std::string, 9> g_fallback;  // index 1 to 8; empty: the device

}  // namespace

bool line_value_set_explicitly(int n) {
    const std::string name = "VESTRA_COM" + std::to_string(n);
    return std::getenv(name.c_str()) != nullptr;
}

void line_set_fallback(int n, std::string value) {
    if (n >= 1 && n < static_cast<int>(g_fallback.size()))
        g_fallback[static_cast<std::size_t>(n)] = std::move(value);
}

std::string line_fallback(int n) {
    if (n < 1 || n >= static_cast<int>(g_fallback.size())) return {};
    return g_fallback[static_cast<std::size_t>(n)];
}

namespace {

// The file a descriptor is open on, for a message: " (/dev/null)", or
// nothing when it has no path.
std::string named(int fd) {
    char path[256];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    if (n <= 0 || path[0] != '/') return {};
    return " (" + std::string(path, static_cast<std::size_t>(n)) + ")";
}

// Why a socket cannot be a caller's connection; empty when it can be.
std::string socket_problem(int fd) {
    int type = 0;
    int listening = 0;
    socklen_t len = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0 && type != SOCK_STREAM)
        return "is a datagram or packet socket, not a stream connection";
    len = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) == 0 && listening != 0)
        return "is a listening socket, not a caller's connection";
    return {};
}

// Why a descriptor that is open cannot carry a caller both ways; empty when
// it can: a stream socket, or a terminal open for reading and writing.
std::string kind_problem(int fd, const struct stat& st) {
    if (S_ISSOCK(st.st_mode)) return socket_problem(fd);
    if (S_ISFIFO(st.st_mode)) return "is a pipe, which carries bytes one way only" + named(fd);
    if (S_ISREG(st.st_mode)) return "is a regular file, not a socket or terminal" + named(fd);
    if (S_ISDIR(st.st_mode)) return "is a directory, not a socket or terminal" + named(fd);
    if (S_ISBLK(st.st_mode)) return "is a block device, not a socket or terminal" + named(fd);
    if (!S_ISCHR(st.st_mode)) return "is not a socket or terminal" + named(fd);
    if (!isatty(fd)) return "is a character device that is not a terminal" + named(fd);
    const int access = fcntl(fd, F_GETFL) & O_ACCMODE;
    if (access == O_RDONLY) return "is a terminal open for reading only" + named(fd);
    if (access == O_WRONLY) return "is a terminal open for writing only" + named(fd);
    return {};
}

}  // namespace

bool line_handle_usable(int fd, std::string& reason) {
    if (fd < 0) {
        reason = "a descriptor number cannot be negative";
        return false;
    }
    const std::string descriptor = "descriptor " + std::to_string(fd) + " ";
    struct stat st {};
    if (fcntl(fd, F_GETFD) < 0 || fstat(fd, &st) != 0) {
        reason = descriptor + "is not open (" + std::strerror(errno) + ")";
        return false;
    }
    // Open, but by the program itself: the board passed no such descriptor.
    if (!fd_inherited(fd)) {
        reason = descriptor + "is not open (the program was not started with it)";
        return false;
    }
    const std::string problem = kind_problem(fd, st);
    if (problem.empty()) return true;
    reason = descriptor + problem;
    return false;
}
