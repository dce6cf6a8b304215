/*
 * Builds and recognises the names of replacement temporaries and clears out those whose writers
 * have gone. Making and parsing share the same marks, tag length and tag alphabet, so a change to
 * one of these constants alters both what is written and what is recognised. The cleanup lists the
 * directory, keeps the names that parse for the given base and whose process is gone, then tries
 * each file's lock before removing it.
 */
#include "common/temp_name.h"
#include "common/eintr_retry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <vector>

#include "common/unique_fd.h"

namespace {

constexpr std::string_view kMark = ".tmp";
constexpr std::string_view kUnlockedMark = ".new";  // before its writer has locked it
constexpr std::size_t kTagLength = 6;
constexpr std::string_view kTagChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool is_tag_char(char c) {
    return kTagChars.find(c) != std::string_view::npos;
}

std::string random_tag() {
    std::uint8_t bytes[kTagLength] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the random source a counter and the clock still differ
        // between tries; O_EXCL settles any clash.
        static unsigned counter = 0;
        const auto seed = static_cast<unsigned>(::time(nullptr)) ^ (++counter * 2654435761u);
        // The shifts 0, 5 and so on up to 25 take a different part of the seed for each of the six
        // bytes.
        for (std::size_t i = 0; i < kTagLength; ++i)
            bytes[i] = static_cast<std::uint8_t>(seed >> (i * 5));
    }
    std::string tag;
    for (const std::uint8_t b : bytes) tag.push_back(kTagChars[b % kTagChars.size()]);
    return tag;
}

bool writer_alive(pid_t pid) {
    // Signal 0 only asks whether the process exists. A refusal such as EPERM still means that it
    // does, so ESRCH alone counts as gone.
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH;
}

// A writer holds an exclusive lock on its temporary for as long as it
// writes it; a lock we can take means nobody writes it now.
bool nobody_holds_lock(int dir_fd, const char* name) {
    // O_NONBLOCK keeps a FIFO of this name from blocking the open, and O_NOFOLLOW refuses a
    // symbolic link. A file that cannot be opened counts as held, so it stays.
    const UniqueFd fd(retry_eintr(
        [&] { return ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
    if (!fd.valid()) return false;
    struct stat st {};
    return ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

// A temporary's name of base with the given mark: ".NAME<mark><pid>-XXXXXX".
bool parse_with_mark(std::string_view name, std::string_view base, std::string_view mark,
                     pid_t& pid) {
    if (name.size() < 1 + base.size() + mark.size() || name[0] != '.') return false;
    name.remove_prefix(1);
    if (!name.starts_with(base)) return false;
    name.remove_prefix(base.size());
    if (!name.starts_with(mark)) return false;
    name.remove_prefix(mark.size());
    const auto dash = name.find('-');
    // At most ten digits, enough for 2147483647, so value cannot overflow before the range check
    // below.
    if (dash == 0 || dash == std::string_view::npos || dash > 10) return false;
    long long value = 0;
    for (const char c : name.substr(0, dash)) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    const std::string_view tag = name.substr(dash + 1);
    if (tag.size() != kTagLength) return false;
    for (const char c : tag) {
        if (!is_tag_char(c)) return false;
    }
    if (value <= 0 || value > 0x7fffffff) return false;
    pid = static_cast<pid_t>(value);
    return true;
}

}  // namespace

std::string temp_name_make(std::string_view base, pid_t pid) {
    std::string name = ".";
    name.append(base).append(kMark).append(std::to_string(pid)).append("-").append(random_tag());
    return name;
}

std::string temp_name_unlocked(std::string_view temp_name) {
    std::string name(temp_name);
    // The last mark is the one to change: base may contain ".tmp" itself, while the pid and tag
    // after the mark cannot.
    const auto mark = name.rfind(kMark);
    if (mark != std::string::npos) name.replace(mark, kMark.size(), kUnlockedMark);
    return name;
}

bool temp_name_parse(std::string_view name, std::string_view base, pid_t& pid) {
    return parse_with_mark(name, base, kMark, pid);
}

int temp_remove_stale(int dir_fd, std::string_view base) {
    // Opening "." anew gives the listing its own read position and leaves that of dir_fd alone.
    UniqueFd list_fd(
        retry_eintr([&] { return ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!list_fd.valid()) return 0;
    DIR* dir = ::fdopendir(list_fd.get());
    if (dir == nullptr) return 0;
    list_fd.release();  // closedir closes it
    // The names are collected first, so that no removal changes the directory while it is being
    // read.
    std::vector<std::string> stale;
    while (const dirent* e = read_dir_entry(dir)) {
        pid_t pid = 0;
        const bool ours = temp_name_parse(e->d_name, base, pid) ||
                          parse_with_mark(e->d_name, base, kUnlockedMark, pid);
        if (ours && !writer_alive(pid)) stale.emplace_back(e->d_name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& name : stale) {
        if (nobody_holds_lock(dir_fd, name.c_str()) && ::unlinkat(dir_fd, name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    return removed;
}
