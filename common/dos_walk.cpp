// Tree walks by descriptor: the start directory and each subdirectory.

#include "common/dos_walk.h"

#include <fcntl.h>

#include <climits>
#include <cstdlib>

#include "common/dos_list.h"
#include "common/eintr_retry.h"

std::string host_real_path(const std::string& host_path) {
    char real[PATH_MAX];
    if (::realpath(host_path.c_str(), real) == nullptr) return {};
    return real;
}

bool dos_walk_open(std::string_view dos_dir, DosWalkDir& out) {
    const DosResolved where = dos_resolve(dos_dir.empty() ? std::string_view(".") : dos_dir);
    if (where.error != 0) return false;
    std::string real = host_real_path(where.host);
    if (real.empty()) return false;
    out.fd.reset(
        retry_eintr([&] { return ::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    out.real = std::move(real);
    return out.fd.valid();
}

// The parent is real, and the child is opened without following a link, so
// its host path is real too.
bool dos_walk_enter(const DosWalkDir& parent, const DosDirEntry& entry, DosWalkDir& out) {
    const std::string host_name(dos_host_name(entry));
    out.fd.reset(retry_eintr([&] {
        return ::openat(parent.fd.get(), host_name.c_str(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }));
    out.real = entry.host_path;
    return out.fd.valid();
}
