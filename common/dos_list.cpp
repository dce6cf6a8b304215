#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "common/dos_error.h"
#include "common/dos_path.h"

namespace {

char upper_char(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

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
        if (i >= name.size() || upper_char(name[i]) != upper_char(p)) return false;
        ++i;
    }
    return i == name.size();
}

void split_ext(std::string_view s, std::string_view& base, std::string_view& ext) {
    const auto dot = s.find_last_of('.');
    base = dot == std::string_view::npos ? s : s.substr(0, dot);
    ext = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
}

// The kernel's pseudo file systems hold no files of a DOS program and
// endless trees; a listing never goes into them.
bool is_pseudo_fs(const std::string& real) {
    for (const std::string_view top : {"/proc", "/sys", "/dev"}) {
        if (real == top || (real.starts_with(top) && real[top.size()] == '/')) return true;
    }
    return false;
}

std::string real_path(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf) != nullptr) return buf;
    return path;
}

// Builds one entry; false for what the DOS view leaves out (symbolic links to
// directories, dangling links, the pseudo file systems).
bool make_entry(const std::string& dir, const char* name, DosDirEntry& entry) {
    std::string path = dir;
    if (path.back() != '/') path.push_back('/');
    path.append(name);
    struct stat lst {};
    struct stat st {};
    if (::lstat(path.c_str(), &lst) != 0 || ::stat(path.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode) && (S_ISLNK(lst.st_mode) || is_pseudo_fs(real_path(path)))) {
        return false;
    }
    entry.name = dos_upper(name);
    entry.host_path = path;
    entry.attr = S_ISDIR(st.st_mode) ? kDosAttrDirectory : kDosAttrArchive;
    if (name[0] == '.') entry.attr |= kDosAttrHidden;
    if (::access(path.c_str(), W_OK) != 0) entry.attr |= kDosAttrReadOnly;
    entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    return true;
}

}  // namespace

bool dos_wildcard_match(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*" || pattern == "*") return true;
    std::string_view nb, ne, pb, pe;
    split_ext(name, nb, ne);
    split_ext(pattern, pb, pe);
    return match_part(nb, pb) && match_part(ne, pe);
}

std::vector<DosDirEntry> dos_list_host(const std::string& host_dir, std::string_view pattern,
                                       int& error) {
    error = 0;
    std::vector<DosDirEntry> entries;
    if (is_pseudo_fs(real_path(host_dir))) {
        error = kDosPathNotFound;
        return entries;
    }
    DIR* d = ::opendir(host_dir.c_str());
    if (d == nullptr) {
        error = errno == ENOENT ? kDosPathNotFound : dos_error_from_errno(errno);
        return entries;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == ".." || !dos_wildcard_match(name, pattern)) continue;
        DosDirEntry entry;
        if (make_entry(host_dir, e->d_name, entry)) entries.push_back(std::move(entry));
    }
    ::closedir(d);
    std::sort(entries.begin(), entries.end(),
              [](const DosDirEntry& a, const DosDirEntry& b) { return a.name < b.name; });
    return entries;
}

std::vector<DosDirEntry> dos_list(std::string_view dos_dir, std::string_view pattern, int& error) {
    const DosResolved dir = dos_resolve(dos_dir.empty() ? std::string_view(".") : dos_dir);
    if (dir.error != 0) {
        error = dir.error == kDosFileNotFound ? kDosPathNotFound : dir.error;
        return {};
    }
    return dos_list_host(dir.host, pattern, error);
}
