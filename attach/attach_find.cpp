// Finding the doors' sockets.

#include "attach/attach_find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "console/attach_dir.h"

namespace {

// Five digits at most keep the number at 99999 or below, within int when attach_socket_for narrows
// it.
bool all_digits(const std::string& s) {
    return !s.empty() && s.size() <= 5 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool socket_name(const std::string& n) {
    // Nine is the length of "node" plus ".sock", so something must stand between them: node12.sock
    // passes, node.sock does not. The middle is not checked for digits.
    return n.size() > 9 && n.compare(0, 4, "node") == 0 && n.compare(n.size() - 5, 5, ".sock") == 0;
}

}  // namespace

AttachPlaces attach_places(const std::string& dir, uid_t uid, bool other_user) {
    AttachPlaces p;
    // An empty WIREKIN_ATTACH_DIR counts as unset, and the variable is passed over when another
    // user's doors are wanted.
    const char* env = std::getenv("WIREKIN_ATTACH_DIR");
    if (!dir.empty()) {
        p.dirs.push_back(dir);
    } else if (env != nullptr && env[0] != '\0' && !other_user) {
        p.dirs.emplace_back(env);
    } else {
        p.dirs = other_user ? attach_user_dirs(uid) : attach_default_dirs(uid, true);
    }
    return p;
}

std::string attach_socket_for(const AttachPlaces& places, const std::string& word) {
    if (word.find('/') != std::string::npos) return word;
    if (!all_digits(word)) return {};
    const long node = std::strtol(word.c_str(), nullptr, 10);
    if (node < 1) return {};
    const std::string name = "/" + attach_socket_name(static_cast<int>(node), 0);
    for (const std::string& d : places.dirs) {
        if (exists(d + name)) return d + name;
    }
    // With no such socket anywhere the caller still gets a full path, which attach_run can name
    // when the connection fails.
    return places.dirs.front() + name;
}

std::vector<std::string> attach_sockets(const AttachPlaces& places) {
    std::vector<std::string> found;
    for (const std::string& d : places.dirs) {
        DIR* dir = ::opendir(d.c_str());
        if (dir == nullptr) continue;
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(dir)) {
            if (socket_name(e->d_name)) names.emplace_back(e->d_name);
        }
        ::closedir(dir);
        // readdir promises no order. The sort is by text, so node10.sock comes before node2.sock.
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) {
            std::string path = d;
            path += '/';
            path += n;
            // A directory listed twice would otherwise give each of its sockets twice.
            if (std::find(found.begin(), found.end(), path) == found.end()) found.push_back(path);
        }
    }
    return found;
}
