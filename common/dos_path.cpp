// DOS names turned into host paths: drives, separators and the case of existing
// names.

#include "common/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "common/dos_error.h"

namespace {

bool is_sep(char c) {
    return c == '\\' || c == '/';
}

char upper_char(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool has_drive(std::string_view name) {
    return name.size() >= 2 && name[1] == ':' && upper_char(name[0]) >= 'A' &&
           upper_char(name[0]) <= 'Z';
}

// The host directory as the kernel spells it, so that drive roots and the
// working directory compare as strings.
std::string canonical(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf) != nullptr) return buf;
    return path;
}

std::string working_dir() {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) != nullptr) return buf;
    return "/";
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
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        err = dos_error_from_errno(errno);
        return false;
    }
    const std::string want = dos_upper(comp);
    std::string best;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        if (dos_upper(name) == want && (best.empty() || name < best)) best = name;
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

// Where a name starts: its drive's root or the working directory; floor is
// the directory ".." never climbs above.
bool starting_point(std::string_view& name, std::string& start, std::string& floor) {
    if (has_drive(name)) {
        const char drive = upper_char(name[0]);
        const std::string root = dos_drive_root(drive);
        if (root.empty()) return false;
        name.remove_prefix(2);
        const bool rooted = !name.empty() && is_sep(name[0]);
        start = (!rooted && drive == dos_current_drive()) ? working_dir() : root;
        floor = root;
        return true;
    }
    if (!name.empty() && name[0] == '/') {
        start = floor = "/";
    } else if (!name.empty() && name[0] == '\\') {
        start = floor = dos_drive_root(dos_current_drive());
        if (start.empty()) start = floor = "/";
    } else {
        // ".." stops at the current drive's root, as it does on DOS.
        start = working_dir();
        // The working directory comes from getcwd, so it is spelled as the roots are.
        const std::string root = dos_drive_root(dos_current_drive());
        const bool inside =
            !root.empty() && (root == "/" || start == root || start.starts_with(root + "/"));
        floor = inside ? root : "/";
    }
    return true;
}

}  // namespace

std::string dos_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper_char(c);
    return out;
}

// WIREKIN_DRIVES lists "X=/dir" pairs separated by ';'; unset or empty, C is /.
std::string dos_drive_root(char drive) {
    drive = upper_char(drive);
    const char* env = std::getenv("WIREKIN_DRIVES");
    if (env == nullptr || *env == '\0') return drive == 'C' ? "/" : "";
    std::string_view list = env;
    while (!list.empty()) {
        const auto semi = list.find(';');
        const std::string_view entry = list.substr(0, semi);
        list = semi == std::string_view::npos ? std::string_view{} : list.substr(semi + 1);
        if (entry.size() >= 3 && entry[1] == '=' && upper_char(entry[0]) == drive) {
            return canonical(std::string(entry.substr(2)));
        }
    }
    return "";
}

char dos_current_drive() {
    const std::string cwd = canonical(working_dir());
    char best = 'C';
    std::size_t best_len = 0;
    for (char d = 'A'; d <= 'Z'; ++d) {
        const std::string root = dos_drive_root(d);
        if (root.empty()) continue;
        const bool holds = root == "/" || cwd == root || cwd.starts_with(root + "/");
        if (holds && (best_len == 0 || root.size() > best_len)) {
            best = d;
            best_len = root.size();
        }
    }
    return best;
}

DosResolved dos_resolve(std::string_view dos_name, bool for_create) {
    if (dos_name.find('\0') != std::string_view::npos) return {"", kDosPathNotFound};
    std::string cur, floor;
    if (!starting_point(dos_name, cur, floor)) return {"", kDosPathNotFound};
    const auto parts = components(dos_name);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (parts[i] == ".") continue;
        if (parts[i] == "..") {
            cur = parent_of(cur, floor);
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
