// The set of inherited descriptors, taken by a constructor that runs before
// every static initialiser of the program (priority 101, the first one
// available), so no descriptor of the program's own is open yet.

#include "lines/inherited_fds.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Constant-initialised, so the dynamic initialisers that run after the
// constructor below never reset what it recorded.
constinit std::vector<int> g_inherited;

// A descriptor number from /proc/self/fd; -1 for "." and "..".
int fd_from_name(const char* name) {
    int fd = 0;
    if (*name == '\0') return -1;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') return -1;
        fd = fd * 10 + (*name - '0');
    }
    return fd;
}

// The listing's own descriptor is left out: it is the program's.
bool record_from_proc() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return false;
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const int fd = fd_from_name(entry->d_name);
        if (fd >= 0 && fd != own) g_inherited.push_back(fd);
    }
    ::closedir(dir);
    return true;
}

// Without /proc: every number up to the descriptor limit (bounded, so a huge
// limit costs no long start-up) is asked in turn.
void record_by_asking() {
    constexpr rlim_t kMostAsked = 65536;
    rlimit limit{};
    rlim_t top = kMostAsked;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < top) top = limit.rlim_cur;
    for (int fd = 0; static_cast<rlim_t>(fd) < top; ++fd)
        if (::fcntl(fd, F_GETFD) >= 0) g_inherited.push_back(fd);
}

[[gnu::constructor(101)]] void record_inherited_fds() {
    if (!record_from_proc()) record_by_asking();
    std::sort(g_inherited.begin(), g_inherited.end());
}

}  // namespace

bool fd_inherited(int fd) {
    return std::binary_search(g_inherited.begin(), g_inherited.end(), fd);
}

void fd_inherited_add(int fd) {
    if (fd < 0 || fd_inherited(fd)) return;
    g_inherited.insert(std::lower_bound(g_inherited.begin(), g_inherited.end(), fd), fd);
}
