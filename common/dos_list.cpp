// Directory listings in the DOS view: wildcard matching, relative opens and the
// stat-free walk.

#include "common/dos_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "common/ascii.h"
#include "common/dos_error.h"
#include "common/dos_path.h"
#include "common/eintr_retry.h"
#include "common/unique_fd.h"

namespace {

// One part of a name (base or extension) against the same part of a DOS
// wildcard: '?' takes one character or the end of the part, '*' the rest.
bool match_part(std::string_view name, std::string_view pat) {
    std::size_t i = 0;
    for (const char p : pat) {
        if (p == '*') return true;
        if (p == '?') {
            if (i < name.size()) ++i;
            continue;
        }
        if (i >= name.size() || ascii_upper(name[i]) != ascii_upper(p)) return false;
        ++i;
    }
    return i == name.size();
}

void split_ext(std::string_view s, std::string_view& base, std::string_view& ext) {
    const auto dot = s.find_last_of('.');
    base = dot == std::string_view::npos ? s : s.substr(0, dot);
    ext = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
}

std::string real_path(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf) != nullptr) return buf;
    return path;
}

// Only the root holds the pseudo file systems as children; anything deeper
// inside them was refused when its own directory was listed.
bool child_is_pseudo_fs(const std::string& real_dir, std::string_view name) {
    return real_dir == "/" && (name == "proc" || name == "sys" || name == "dev");
}

// Whether the DOS view shows an entry, and whether it is a directory, with as
// few lookups as the directory record allows: a link is followed once (a link
// to a directory and a dangling link are left out), an untyped entry costs a
// stat, and a typed one nothing unless its size is wanted.
bool entry_kind(int dir_fd, const dirent* e, bool want_size, bool& is_dir, struct stat& st) {
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
        if (::fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (!S_ISLNK(st.st_mode)) {
            is_dir = S_ISDIR(st.st_mode);
            return true;
        }
        type = DT_LNK;
    }
    if (type == DT_LNK) {
        if (::fstatat(dir_fd, e->d_name, &st, 0) != 0) return false;
        is_dir = false;
        return !S_ISDIR(st.st_mode);
    }
    is_dir = type == DT_DIR;
    if (!want_size || is_dir) return true;
    return ::fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Builds one entry; false for what the DOS view leaves out.
bool make_entry(int dir_fd, const std::string& host_dir, const std::string& real_dir,
                const dirent* e, DosListDetail detail, DosDirEntry& entry) {
    const bool full = detail == DosListDetail::kFull;
    bool is_dir = false;
    struct stat st {};
    if (!entry_kind(dir_fd, e, full, is_dir, st)) return false;
    if (is_dir && child_is_pseudo_fs(real_dir, e->d_name)) return false;
    entry.name = ascii_upper(e->d_name);
    entry.host_path = host_dir;
    if (entry.host_path.back() != '/') entry.host_path.push_back('/');
    entry.host_path.append(e->d_name);
    entry.attr = is_dir ? kDosAttrDirectory : kDosAttrArchive;
    if (e->d_name[0] == '.') entry.attr |= kDosAttrHidden;
    if (full && ::faccessat(dir_fd, e->d_name, W_OK, 0) != 0) entry.attr |= kDosAttrReadOnly;
    entry.size = full && !is_dir ? static_cast<std::uint64_t>(st.st_size) : 0;
    return true;
}

// Reads the open directory from its start through a duplicate descriptor,
// so that dir_fd itself stays open for the caller.
std::vector<DosDirEntry> list_fd(int dir_fd, const std::string& host_dir,
                                 const std::string& real_dir, std::string_view pattern,
                                 DosListDetail detail, int& error) {
    std::vector<DosDirEntry> entries;
    UniqueFd own(::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0));
    DIR* d = own.valid() ? ::fdopendir(own.get()) : nullptr;
    if (d == nullptr) {
        error = dos_error_from_errno(errno);
        return entries;
    }
    own.release();  // the listing owns it now: closedir closes it
    ::rewinddir(d);
    while (const dirent* e = read_dir_entry(d)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == ".." || !dos_wildcard_match(name, pattern)) continue;
        DosDirEntry entry;
        if (make_entry(dir_fd, host_dir, real_dir, e, detail, entry)) {
            entries.push_back(std::move(entry));
        }
    }
    ::closedir(d);
    // Names that differ only in case keep one order, their host spelling's.
    std::sort(entries.begin(), entries.end(), [](const DosDirEntry& a, const DosDirEntry& b) {
        return a.name != b.name ? a.name < b.name : a.host_path < b.host_path;
    });
    return entries;
}

}  // namespace

bool dos_wildcard_match(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*" || pattern == "*") return true;
    std::string_view nb, ne, pb, pe;
    split_ext(name, nb, ne);
    split_ext(pattern, pb, pe);
    return match_part(nb, pb) && match_part(ne, pe);
}

bool dos_is_pseudo_fs(std::string_view real) {
    for (const std::string_view top : {"/proc", "/sys", "/dev"}) {
        if (real == top || (real.starts_with(top) && real[top.size()] == '/')) return true;
    }
    return false;
}

std::string_view dos_host_name(const DosDirEntry& entry) {
    const std::string_view path = entry.host_path;
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::vector<DosDirEntry> dos_list_at(int dir_fd, const std::string& real_dir,
                                     std::string_view pattern, DosListDetail detail, int& error) {
    error = 0;
    if (dos_is_pseudo_fs(real_dir)) {
        error = kDosPathNotFound;
        return {};
    }
    return list_fd(dir_fd, real_dir, real_dir, pattern, detail, error);
}

std::vector<DosDirEntry> dos_list_host(const std::string& host_dir, std::string_view pattern,
                                       int& error) {
    error = 0;
    const std::string real = real_path(host_dir);
    if (dos_is_pseudo_fs(real)) {
        error = kDosPathNotFound;
        return {};
    }
    const UniqueFd fd(
        retry_eintr([&] { return ::open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!fd.valid()) {
        error = errno == ENOENT ? kDosPathNotFound : dos_error_from_errno(errno);
        return {};
    }
    return list_fd(fd.get(), host_dir, real, pattern, DosListDetail::kFull, error);
}

std::vector<DosDirEntry> dos_list(std::string_view dos_dir, std::string_view pattern, int& error) {
    const DosResolved dir = dos_resolve(dos_dir.empty() ? std::string_view(".") : dos_dir);
    if (dir.error != 0) {
        error = dir.error == kDosFileNotFound ? kDosPathNotFound : dir.error;
        return {};
    }
    return dos_list_host(dir.host, pattern, error);
}
