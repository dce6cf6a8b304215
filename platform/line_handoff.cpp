// A line that the BBS names in its drop file rather than in VESTRA_COM<n>:
// the handle it passes down, used as fd:N when the variable is unset.

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/line.h"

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

bool line_handle_usable(int fd, std::string& reason) {
    if (fd < 0) {
        reason = "a descriptor number cannot be negative";
        return false;
    }
    struct stat st {};
    if (fcntl(fd, F_GETFD) < 0 || fstat(fd, &st) != 0) {
        reason = "descriptor " + std::to_string(fd) + " is not open (" + std::strerror(errno) + ")";
        return false;
    }
    if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) {
        reason = "descriptor " + std::to_string(fd) + " is a file, not a socket or terminal";
        return false;
    }
    return true;
}
