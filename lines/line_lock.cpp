// One door per serial device: flock() on the device and the LCK..<name>
// file in the lock directory.

#include "lines/line_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/file_cleanup.h"
#include "common/unique_fd.h"

namespace {

bool process_alive(int pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

int read_lock_pid(const std::string& lock_path) {
    const UniqueFd fd(::open(lock_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return 0;
    char buf[64];
    const ssize_t got = ::read(fd.get(), buf, sizeof buf - 1);
    return got > 0 ? line_lock_pid(std::string_view(buf, static_cast<std::size_t>(got))) : 0;
}

std::string holder_text(int pid) {
    return process_alive(pid) ? "process " + std::to_string(pid) : "another process";
}

// The lock file appears whole or not at all: written under a name of our
// own, then linked to its real name, which fails when it exists.
bool link_lock_file(const std::string& dir, const std::string& lock_path) {
    const std::string temp = dir + "/.LCK.tmp" + std::to_string(::getpid());
    {
        const UniqueFd fd(
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!fd.valid()) return false;
        char text[16];
        const int n = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
        if (::write(fd.get(), text, static_cast<std::size_t>(n)) != n) {
            ::unlink(temp.c_str());
            return false;
        }
    }
    const bool linked = ::link(temp.c_str(), lock_path.c_str()) == 0;
    ::unlink(temp.c_str());
    return linked;
}

// The lock file: made, already ours, or taken over from a process that is
// gone; false with the holder when a live process has it.
bool claim_lock_file(const std::string& device, std::string& error) {
    const std::string dir = line_lock_dir();
    if (::access(dir.c_str(), W_OK) != 0) return true;  // no lock files here: flock alone
    const std::string lock_path = dir + "/" + line_lock_file_name(device);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (link_lock_file(dir, lock_path)) {
            file_cleanup_add(lock_path);
            return true;
        }
        if (errno != EEXIST) return true;  // the directory refuses us: flock alone
        const int pid = read_lock_pid(lock_path);
        if (pid == ::getpid()) return true;
        if (process_alive(pid)) {
            error = device + " is in use by process " + std::to_string(pid);
            return false;
        }
        ::unlink(lock_path.c_str());  // stale: its process is gone
    }
    error = device + " is in use by another process";
    return false;
}

}  // namespace

std::string line_lock_dir() {
    const char* dir = std::getenv("WIREKIN_LOCK_DIR");
    return dir != nullptr && *dir != '\0' ? dir : "/var/lock";
}

std::string line_lock_file_name(std::string_view device_path) {
    constexpr std::string_view kDev = "/dev/";
    std::string_view name = device_path;
    if (name.substr(0, kDev.size()) == kDev) {
        name.remove_prefix(kDev.size());
    } else if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    std::string out = "LCK..";
    for (char c : name) out.push_back(c == '/' ? '_' : c);
    return out;
}

int line_lock_pid(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    long pid = 0;
    std::size_t digits = 0;
    while (digits < text.size() && digits < 10 && text[digits] >= '0' && text[digits] <= '9') {
        pid = pid * 10 + (text[digits] - '0');
        ++digits;
    }
    text.remove_prefix(digits);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    if (digits == 0 || !text.empty() || pid > 0x7fffffff) return 0;
    return static_cast<int>(pid);
}

bool line_lock_device(const std::string& path, int fd, std::string& error) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return claim_lock_file(path, error);  // no flock here
        const std::string dir = line_lock_dir();
        error = path + " is in use by " +
                holder_text(read_lock_pid(dir + "/" + line_lock_file_name(path)));
        return false;
    }
    return claim_lock_file(path, error);
}
