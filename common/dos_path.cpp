// DOS names turned into host paths: drives, separators and the case of existing
// names.

#include "common/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "common/ascii.h"
#include "common/dos_error.h"
#include "common/eintr_retry.h"

namespace {

bool is_sep(char c) {
    return c == '\\' || c == '/';
}

bool has_drive(std::string_view name) {
    return name.size() >= 2 && name[1] == ':' && ascii_upper(name[0]) >= 'A' &&
           ascii_upper(name[0]) <= 'Z';
}

// The host directory as the kernel spells it, so that drive roots and the
// working directory compare as strings.
std::string canonical(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf) != nullptr) return buf;
    return path;
}

// The working directory as getcwd spells it; empty when it has been deleted,
// so that relative names have nothing to start from.
std::string working_dir() {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) != nullptr && buf[0] == '/') return buf;
    return "";
}

bool holds(const std::string& root, const std::string& path) {
    return !root.empty() && !path.empty() &&
           (root == "/" || path == root || path.starts_with(root + "/"));
}

std::string join(const std::string& dir, std::string_view name) {
    std::string path = dir;
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

std::string parent_of(const std::string& path, const std::string& floor) {
    if (path == floor || path == "/") return path;
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// One component inside an existing directory: exact spelling first, then the
// first entry (in byte order) equal without regard to letter case.
bool find_component(const std::string& dir, std::string_view comp, std::string& found, int& err) {
    struct stat st {};
    const std::string exact = join(dir, comp);
    if (::lstat(exact.c_str(), &st) == 0) {
        found = exact;
        return true;
    }
    DIR* d = nullptr;
    do {
        d = ::opendir(dir.c_str());
    } while (d == nullptr && errno == EINTR);
    if (d == nullptr) {
        err = dos_error_from_errno(errno);
        return false;
    }
    const std::string want = ascii_upper(comp);
    std::string best;
    while (const dirent* e = read_dir_entry(d)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        if (ascii_upper(name) == want && (best.empty() || name < best)) best = name;
    }
    ::closedir(d);
    if (best.empty()) {
        err = 0;
        return false;
    }
    found = join(dir, best);
    return true;
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string_view> components(std::string_view rest) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && is_sep(rest[i])) ++i;
        std::size_t j = i;
        while (j < rest.size() && !is_sep(rest[j])) ++j;
        if (j > i) parts.push_back(rest.substr(i, j - i));
        i = j;
    }
    return parts;
}

// Where a name starts and the directory ".." never climbs above.
struct Start {
    std::string cur, floor;
    int error = 0;
};

// A drive's own current directory: the working directory while the process
// is inside that drive, else the drive's root.
std::string drive_current_dir(char drive, const std::string& root) {
    const std::string cwd = working_dir();
    return dos_drive_holding(cwd) == drive ? cwd : root;
}

// data: the name comes from a game data file, so it must stay inside a
// drive; a host path or a root that no drive maps is refused, and outside
// every drive the working directory is as high as ".." goes.
Start starting_point(std::string_view& name, bool data) {
    Start s;
    if (has_drive(name)) {
        const char drive = ascii_upper(name[0]);
        const std::string root = dos_drive_root(drive);
        if (root.empty()) return {"", "", kDosPathNotFound};
        name.remove_prefix(2);
        const bool rooted = !name.empty() && is_sep(name[0]);
        s.cur = rooted ? root : drive_current_dir(drive, root);
        s.floor = root;
        return s;
    }
    if (!name.empty() && name[0] == '/') {
        if (data) return {"", "", kDosPathNotFound};
        s.cur = s.floor = "/";
        return s;
    }
    if (!name.empty() && name[0] == '\\') {
        s.cur = s.floor = dos_drive_root(dos_current_drive());
        if (s.cur.empty() && data) return {"", "", kDosPathNotFound};
        if (s.cur.empty()) s.cur = s.floor = "/";
        return s;
    }
    s.cur = working_dir();
    if (s.cur.empty()) return {"", "", kDosPathNotFound};
    // ".." stops at the current drive's root, as it does on DOS. The working
    // directory comes from getcwd, so it is spelled as the roots are.
    const char drive = dos_drive_holding(s.cur);
    s.floor = drive != 0 ? dos_drive_root(drive) : data ? s.cur : "/";
    return s;
}

// Walks the components of name from start.
DosResolved walk(Start start, std::string_view name, bool for_create) {
    std::string& cur = start.cur;
    const auto parts = components(name);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (parts[i] == ".") continue;
        if (parts[i] == "..") {
            cur = parent_of(cur, start.floor);
            continue;
        }
        if (!is_directory(cur)) return {"", kDosPathNotFound};
        std::string found;
        int err = 0;
        if (find_component(cur, parts[i], found, err)) {
            cur = found;
            continue;
        }
        if (err != 0) return {"", err == kDosFileNotFound ? kDosPathNotFound : err};
        if (!last) return {"", kDosPathNotFound};
        if (for_create) return {join(cur, parts[i]), 0};
        return {"", kDosFileNotFound};
    }
    return {cur, 0};
}

}  // namespace

// WIREKIN_DRIVES lists "X=/dir" pairs separated by ';'; unset or empty, C is /.
std::string dos_drive_root(char drive) {
    drive = ascii_upper(drive);
    const char* env = std::getenv("WIREKIN_DRIVES");
    if (env == nullptr || *env == '\0') return drive == 'C' ? "/" : "";
    std::string_view list = env;
    while (!list.empty()) {
        const auto semi = list.find(';');
        const std::string_view entry = list.substr(0, semi);
        list = semi == std::string_view::npos ? std::string_view{} : list.substr(semi + 1);
        if (entry.size() >= 3 && entry[1] == '=' && ascii_upper(entry[0]) == drive) {
            return canonical(std::string(entry.substr(2)));
        }
    }
    return "";
}

char dos_current_drive() {
    const char drive = dos_drive_holding(canonical(working_dir()));
    return drive != 0 ? drive : 'C';
}

DosResolved dos_resolve(std::string_view dos_name, bool for_create) {
    if (dos_name.find('\0') != std::string_view::npos) return {"", kDosPathNotFound};
    const Start start = starting_point(dos_name, false);
    if (start.error != 0) return {"", start.error};
    return walk(start, dos_name, for_create);
}

DosResolved dos_resolve_data(std::string_view base_dir, std::string_view name, bool for_create) {
    if (name.find('\0') != std::string_view::npos) return {"", kDosPathNotFound};
    Start start;
    if (base_dir.empty()) {
        start = starting_point(name, true);
        if (start.error != 0) return {"", start.error};
    } else {
        // A name that starts in the game's directory names no drive and no
        // host path of its own; it is never a file of such a name either.
        if (has_drive(name) || (!name.empty() && name[0] == '/')) return {"", kDosPathNotFound};
        const DosResolved base = dos_resolve(base_dir);
        if (base.error != 0 || !is_directory(base.host)) return {"", kDosPathNotFound};
        // From the real directory, so that ".." is counted against the
        // drive's root as the kernel spells it.
        start.cur = canonical(base.host);
        const char drive = dos_drive_holding(start.cur);
        start.floor = drive != 0 ? dos_drive_root(drive) : start.cur;
    }
    DosResolved r = walk(start, name, for_create);
    if (r.error == 0) r.confine = start.floor;
    return r;
}

char dos_drive_holding(const std::string& real_path) {
    char best = 0;
    std::size_t best_len = 0;
    for (char d = 'A'; d <= 'Z'; ++d) {
        const std::string root = dos_drive_root(d);
        if (holds(root, real_path) && (best == 0 || root.size() > best_len)) {
            best = d;
            best_len = root.size();
        }
    }
    return best;
}

bool dos_within(const std::string& root, const std::string& real_path) {
    return holds(root, real_path);
}

bool dos_file_exists(std::string_view dos_name) {
    const DosResolved r = dos_resolve(dos_name);
    struct stat st {};
    return r.error == 0 && ::stat(r.host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

DosNameParts dos_split(std::string_view dos_name) {
    DosNameParts parts;
    const auto cut = dos_name.find_last_of("\\/:");
    const std::size_t base_at = cut == std::string_view::npos ? 0 : cut + 1;
    parts.dir = std::string(dos_name.substr(0, base_at));
    const std::string_view file = dos_name.substr(base_at);
    const auto dot = file.find_last_of('.');
    if (dot == std::string_view::npos || file == "." || file == "..") {
        parts.base = std::string(file);
    } else {
        parts.base = std::string(file.substr(0, dot));
        parts.ext = std::string(file.substr(dot));
    }
    return parts;
}
