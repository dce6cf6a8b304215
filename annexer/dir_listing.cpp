/*
 * Turns an open directory stream into a sorted list of the entries that match a DOS wildcard. A
 * name is tested against the pattern before it is classified, so names that fail the match cost no
 * stat. The pattern test folds ASCII case on both sides, and the listing keeps the capital form
 * beside the host spelling. The stream is read from its current position to the end and stays open
 * for the caller.
 */
#include "annexer/dir_listing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "common/dos_path.h"

namespace {

char upper_char(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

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
    // The last dot divides, so "A.B.C" gives base "A.B" and extension "C".
    const auto dot = s.find_last_of('.');
    base = dot == std::string_view::npos ? s : s.substr(0, dot);
    ext = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
}

// Whether an entry is a directory, and whether the DOS view shows it at all;
// only entries the directory record cannot type cost a stat.
bool classify(int dir_fd, const dirent* e, bool& is_dir) {
    if (e->d_type == DT_DIR) {
        is_dir = true;
        return true;
    }
    if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) {
        is_dir = false;
        return true;
    }
    struct stat st {};
    // A link is followed to learn what its target is; a dangling one makes the call fail and is
    // dropped.
    const int flags = e->d_type == DT_LNK ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::fstatat(dir_fd, e->d_name, &st, flags) != 0) return false;
    is_dir = S_ISDIR(st.st_mode);
    // A link to a directory is never followed, and is left out as the DOS view does.
    return !(e->d_type == DT_LNK && is_dir);
}

}  // namespace

bool dos_pattern_match(std::string_view name, std::string_view pattern) {
    // Without this shortcut "*" would have an empty extension part and match only names with no
    // extension.
    if (pattern == "*.*" || pattern == "*") return true;
    std::string_view nb, ne, pb, pe;
    split_ext(name, nb, ne);
    split_ext(pattern, pb, pe);
    return match_part(nb, pb) && match_part(ne, pe);
}

bool is_pseudo_fs_path(std::string_view path) {
    for (const std::string_view top : {"/proc", "/sys", "/dev"}) {
        // The slash test keeps a name like "/devices" from passing as "/dev".
        if (path == top || (path.starts_with(top) && path[top.size()] == '/')) return true;
    }
    return false;
}

std::vector<ListedEntry> list_open_dir(DIR* d, std::string_view pattern) {
    std::vector<ListedEntry> entries;
    const int fd = ::dirfd(d);
    const bool all = pattern == "*.*" || pattern == "*";
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!all && !dos_pattern_match(name, pattern)) continue;
        ListedEntry entry;
        if (!classify(fd, e, entry.is_dir)) continue;
        // Both strings are copied here because the next readdir may overwrite the entry that name
        // points into.
        entry.name = dos_upper(name);
        entry.host_name = name;
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const ListedEntry& a, const ListedEntry& b) {
        // "Foo" and "FOO" share one DOS name; the host spelling breaks the tie, so the order does
        // not depend on readdir.
        return a.name != b.name ? a.name < b.name : a.host_name < b.host_name;
    });
    return entries;
}
