// The socket directory's choice and checks, and connecting to a socket in it.

#include "console/attach_dir.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

std::string temp_dir() {
    std::error_code ec;
    // The error_code form reports a missing directory instead of throwing, and /tmp is then used.
    std::string t = std::filesystem::temp_directory_path(ec).string();
    if (ec || t.empty()) t = "/tmp";
    while (t.size() > 1 && t.back() == '/') t.pop_back();
    return t;
}

}  // namespace

std::vector<std::string> attach_default_dirs(uid_t uid, bool with_runtime_dir) {
    std::vector<std::string> dirs;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty variable counts as unset; otherwise the path would become "/wirekin" at the root.
    if (with_runtime_dir && runtime != nullptr && runtime[0] != '\0')
        dirs.push_back(std::string(runtime) + "/wirekin");
    dirs.push_back(temp_dir() + "/wirekin-" + std::to_string(uid));
    return dirs;
}

std::vector<std::string> attach_user_dirs(uid_t uid) {
    // Built from uid, because XDG_RUNTIME_DIR describes the user running this process, not the one
    // asked about.
    return {"/run/user/" + std::to_string(uid) + "/wirekin",
            temp_dir() + "/wirekin-" + std::to_string(uid)};
}

std::string attach_dir_prepare(const std::string& dir, uid_t uid) {
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link shows up as one instead of being
    // followed.
    if (::lstat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT) return std::string("cannot be read: ") + std::strerror(errno);
        // EEXIST means that something took the name since the first look; the second lstat puts
        // whatever is there through the same checks.
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return std::string("cannot be made: ") + std::strerror(errno);
        if (::lstat(dir.c_str(), &st) != 0)
            return std::string("cannot be read: ") + std::strerror(errno);
    }
    if (S_ISLNK(st.st_mode)) return "is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "is not a directory";
    if (st.st_uid != uid) return "is not owned by uid " + std::to_string(uid);
    // Mode 0755 leaves 055 here and is refused, while 0700 leaves 0 and passes.
    if ((st.st_mode & 077) != 0) return "is open to group or others";
    return {};
}

std::string attach_socket_name(int node, long pid) {
    std::string name = "node" + std::to_string(node);
    if (pid > 0) name += "-" + std::to_string(pid);
    return name + ".sock";
}

std::size_t attach_max_path() {
    // One byte is kept for the NUL that ends the path.
    return sizeof(sockaddr_un::sun_path) - 1;
}

int attach_connect(const std::string& path, bool non_blocking) {
    if (path.size() > attach_max_path()) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd =
        ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (non_blocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // copy() writes no NUL; the zeroed addr supplies it, and the length check above leaves room
    // for it.
    path.copy(addr.sun_path, path.size());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // close() may change errno, and the caller needs the reason why the connection failed.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}
