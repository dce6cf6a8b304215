// Whole-file replacement through a flushed temporary file renamed over the old
// one.

#include "common/safe_file.h"
#include "common/eintr_retry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "common/dos_error.h"
#include "common/file_cleanup.h"
#include "common/temp_name.h"

namespace {

constexpr std::size_t kFlushAt = 1 << 20;
constexpr int kNameTries = 100;

bool (*g_stop_pending)() = nullptr;
void (*g_stop_act)() = nullptr;
bool g_force_named = false;

bool named_wanted() {
    const char* env = std::getenv("WIREKIN_NAMED_TEMPS");
    return g_force_named || (env != nullptr && env[0] == '1');
}

std::string dir_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string join(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// The real path of an open directory, as the kernel reached it.
std::string real_dir(int dir_fd, const std::string& spelled) {
    char buf[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(dir_fd);
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n > 0 && buf[0] == '/') return std::string(buf, static_cast<std::size_t>(n));
    char* real = ::realpath(spelled.c_str(), nullptr);
    if (real == nullptr) return "";
    std::string out = real;
    std::free(real);
    return out;
}

// The signals a program stops on: held back while commit decides.
sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2}) sigaddset(&set, sig);
    return set;
}

bool stop_signal_waiting(const sigset_t& stops) {
    if (g_stop_pending != nullptr && g_stop_pending()) return true;
    sigset_t waiting;
    sigemptyset(&waiting);
    if (::sigpending(&waiting) != 0) return false;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sigismember(&stops, sig) == 1 && sigismember(&waiting, sig) == 1) return true;
    }
    return false;
}

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void safe_file_set_stop_hooks(bool (*pending)(), void (*act)()) {
    g_stop_pending = pending;
    g_stop_act = act;
}

void safe_file_force_named(bool on) {
    g_force_named = on;
}

SafeFileWriter::~SafeFileWriter() {
    fd_.reset();
    drop_temporary();
    dir_fd_.reset();
}

void SafeFileWriter::drop_temporary() {
    if (temp_name_.empty()) return;
    const std::string path = join(dir_path_, temp_name_);
    if (dir_fd_.valid())
        retry_eintr([&] { return ::unlinkat(dir_fd_.get(), temp_name_.c_str(), 0); });
    file_cleanup_remove(path);
    temp_name_.clear();
}

void SafeFileWriter::begin(std::string_view dos_name) {
    begin(dos_name, dos_resolve(dos_name, true));
}

void SafeFileWriter::begin(std::string_view dos_name, const DosResolved& where) {
    name_ = std::string(dos_name);
    pending_.clear();
    written_ = 0;
    if (where.error != 0) runtime_error(where.error, name_, "create");
    final_path_ = where.host;
    dir_path_ = dir_of(final_path_);
    base_ = final_path_.substr(final_path_.find_last_of('/') + 1);
    dir_fd_.reset(
        retry_eintr([&] { return ::open(dir_path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!dir_fd_.valid()) {
        runtime_error(errno == ENOENT ? kDosPathNotFound : dos_error_from_errno(errno, true), name_,
                      "create");
    }
    // The directory written into is the one checked: everything below goes
    // through dir_fd_, so a link swapped in later changes nothing.
    if (!where.confine.empty() && !dos_within(where.confine, real_dir(dir_fd_.get(), dir_path_))) {
        runtime_error(kDosPathNotFound, name_, "create");
    }
    check_target();
    if (!where.confine.empty() && replaces_) {
        struct stat link {};
        if (::fstatat(dir_fd_.get(), base_.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(link.st_mode)) {
            char* real = ::realpath(final_path_.c_str(), nullptr);
            const bool inside = real != nullptr && dos_within(where.confine, real);
            std::free(real);
            if (!inside) runtime_error(kDosPathNotFound, name_, "create");
        }
    }
    temp_remove_stale(dir_fd_.get(), base_);
    create_temporary();
    take_owner_and_mode();
}

// Only a regular file is replaced; a read-only one (no write permission for
// anyone) is not, as on DOS.
void SafeFileWriter::check_target() {
    struct stat st {};
    replaces_ = ::fstatat(dir_fd_.get(), base_.c_str(), &st, 0) == 0;
    if (!replaces_) return;
    if (!S_ISREG(st.st_mode) || ::faccessat(dir_fd_.get(), base_.c_str(), W_OK, 0) != 0 ||
        (st.st_mode & 0222) == 0) {
        runtime_error(kDosAccessDenied, name_, "create");
    }
    old_uid_ = st.st_uid;
    old_gid_ = st.st_gid;
    old_mode_ = st.st_mode & 07777;
}

// An unnamed file where the file system has them; a named one, registered
// for removal before it exists, elsewhere. Either is locked while written,
// and before anyone can see it under a temporary's name.
void SafeFileWriter::create_temporary() {
    anonymous_ = false;
    if (!named_wanted()) {
        fd_.reset(retry_eintr(
            [&] { return ::openat(dir_fd_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); }));
        if (fd_.valid()) {
            anonymous_ = true;
            ::flock(fd_.get(), LOCK_EX | LOCK_NB);
            return;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            runtime_error(dos_error_from_errno(errno, true), name_, "create");
    }
    for (int i = 0; i < kNameTries; ++i) {
        if (create_named_temporary()) return;
    }
    runtime_error(kDosDiskWrite, name_, "create");
}

// The file is made and locked under its unlocked name, then linked to its
// temporary's name: another writer's removal (one in another process
// namespace, which cannot see this writer's process) finds the temporary
// locked from the first moment. One that took the unlocked file first makes
// the link fail, and a fresh name is tried. False when a name was taken.
bool SafeFileWriter::create_named_temporary() {
    temp_name_ = temp_name_make(base_, ::getpid());
    const std::string unlocked = temp_name_unlocked(temp_name_);
    file_cleanup_add(join(dir_path_, temp_name_));
    file_cleanup_add(join(dir_path_, unlocked));
    fd_.reset(retry_eintr([&] {
        return ::openat(dir_fd_.get(), unlocked.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC,
                        0600);
    }));
    int err = fd_.valid() ? 0 : errno;
    if (fd_.valid()) {
        // Only a removal of stale temporaries that came first can hold the
        // lock, and it is removing the file: that name is given up.
        if (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
            err = ENOENT;
        } else if (retry_eintr([&] {
                       return ::linkat(dir_fd_.get(), unlocked.c_str(), dir_fd_.get(),
                                       temp_name_.c_str(), 0);
                   }) != 0) {
            err = errno;
        }
        retry_eintr([&] { return ::unlinkat(dir_fd_.get(), unlocked.c_str(), 0); });
    }
    file_cleanup_remove(join(dir_path_, unlocked));
    if (err == 0) return true;
    fd_.reset();
    file_cleanup_remove(join(dir_path_, temp_name_));
    temp_name_.clear();
    if (err != EEXIST && err != ENOENT)
        runtime_error(dos_error_from_errno(err, true), name_, "create");
    return false;
}

// The old file's owner and group when the process may give them (root, or
// a group the user is in), then its mode, which a change of owner may clear.
void SafeFileWriter::take_owner_and_mode() {
    if (!replaces_) {
        ::fchmod(fd_.get(), new_file_mode());
        return;
    }
    if (::fchown(fd_.get(), old_uid_, old_gid_) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd_.get(), static_cast<uid_t>(-1), old_gid_);
    }
    ::fchmod(fd_.get(), old_mode_);
}

// Large pieces go to the file straight from the caller's buffer; small ones
// gather first so the file sees few, large writes.
void SafeFileWriter::write(std::string_view bytes) {
    if (!fd_.valid()) runtime_error(kDosFileNotOpen, name_, "write");
    if (pending_.size() + bytes.size() < kFlushAt) {
        pending_.append(bytes);
        return;
    }
    flush_pending();
    write_out(bytes);
}

void SafeFileWriter::write_line(std::string_view line) {
    write(line);
    write("\r\n");
}

void SafeFileWriter::flush_pending() {
    write_out(pending_);
    pending_.clear();
}

void SafeFileWriter::write_out(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = retry_eintr(
            [&] { return ::write(fd_.get(), bytes.data() + done, bytes.size() - done); });
        if (n <= 0) {
            runtime_error(n < 0 ? dos_error_from_errno(errno, true) : kDosDiskWrite, name_,
                          "write");
        }
        done += static_cast<std::size_t>(n);
    }
    if (done == 0) return;
    // Starting the disk writes now lets them run beside the rest of the
    // work, so the sync at commit has little left to wait for.
    ::sync_file_range(fd_.get(), static_cast<off_t>(written_), static_cast<off_t>(done),
                      SYNC_FILE_RANGE_WRITE);
    written_ += done;
}

// The unnamed file gets a temporary name beside the old file, which the
// rename then moves over it (a link cannot replace a name). Through /proc no
// privilege is needed; AT_EMPTY_PATH serves where /proc is missing.
void SafeFileWriter::link_anonymous() {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd_.get());
    for (int i = 0; i < kNameTries; ++i) {
        temp_name_ = temp_name_make(base_, ::getpid());
        file_cleanup_add(join(dir_path_, temp_name_));
        int rc = retry_eintr([&] {
            return ::linkat(AT_FDCWD, proc.c_str(), dir_fd_.get(), temp_name_.c_str(),
                            AT_SYMLINK_FOLLOW);
        });
        if (rc != 0 && errno != EEXIST) {
            rc = retry_eintr([&] {
                return ::linkat(fd_.get(), "", dir_fd_.get(), temp_name_.c_str(), AT_EMPTY_PATH);
            });
        }
        if (rc == 0) return;
        const int err = errno;
        file_cleanup_remove(join(dir_path_, temp_name_));
        temp_name_.clear();
        if (err != EEXIST) runtime_error(dos_error_from_errno(err, true), name_, "close");
    }
    runtime_error(kDosDiskWrite, name_, "close");
}

bool SafeFileWriter::commit() {
    if (!fd_.valid()) runtime_error(kDosFileNotOpen, name_, "close");
    flush_pending();
    // The data and the length reach the disk before the name does.
    if (retry_eintr([&] { return ::fdatasync(fd_.get()); }) != 0 && errno != EINVAL) {
        runtime_error(dos_error_from_errno(errno, true), name_, "close");
    }
    if (anonymous_) link_anonymous();
    // The decision and the rename happen with the stop signals held back:
    // one that comes before is seen here, one that comes after finds the
    // file committed.
    const sigset_t stops = stop_signals();
    sigset_t old_mask;
    ::sigprocmask(SIG_BLOCK, &stops, &old_mask);
    const bool stop = stop_signal_waiting(stops);
    int err = 0;
    if (stop) {
        drop_temporary();  // before the signal may end the program
        // A pending one reaches its handler now, even where the program
        // keeps these signals blocked outside its waits.
        ::sigprocmask(SIG_UNBLOCK, &stops, nullptr);
    } else if (retry_eintr([&] {
                   return ::renameat(dir_fd_.get(), temp_name_.c_str(), dir_fd_.get(),
                                     base_.c_str());
               }) != 0) {
        err = errno;
    }
    ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    if (stop) {
        if (g_stop_act != nullptr) g_stop_act();
        return false;
    }
    if (err != 0) runtime_error(dos_error_from_errno(err, true), name_, "close");
    file_cleanup_remove(join(dir_path_, temp_name_));
    temp_name_.clear();
    // Closed only now: the lock held the temporary until its rename. Its
    // data reached the disk at the sync above, so nothing is left for the
    // close to report.
    fd_.reset();
    // The rename itself reaches the disk only with its directory.
    retry_eintr([&] { return ::fsync(dir_fd_.get()); });
    dir_fd_.reset();
    return true;
}

void safe_replace_file(std::string_view dos_name, std::string_view content) {
    safe_replace_file(dos_name, dos_resolve(dos_name, true), content);
}

void safe_replace_file(std::string_view dos_name, const DosResolved& where,
                       std::string_view content) {
    SafeFileWriter writer;
    writer.begin(dos_name, where);
    writer.write(content);
    writer.commit();
}
