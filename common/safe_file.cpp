// Whole-file replacement through a flushed temporary file renamed over the old
// one.

#include "common/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/dos_error.h"
#include "common/dos_path.h"
#include "common/file_cleanup.h"

namespace {

constexpr std::size_t kFlushAt = 1 << 20;

std::string dir_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The new file gets the old one's permissions, or the usual ones for a new file.
mode_t mode_for(const std::string& final_path) {
    struct stat st {};
    if (::stat(final_path.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

SafeFileWriter::~SafeFileWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_path_.empty()) {
        ::unlink(temp_path_.c_str());
        file_cleanup_remove(temp_path_);
    }
}

void SafeFileWriter::begin(std::string_view dos_name) {
    name_ = std::string(dos_name);
    pending_.clear();
    written_ = 0;
    const DosResolved where = dos_resolve(dos_name, true);
    if (where.error != 0) runtime_error(where.error, name_, "create");
    final_path_ = where.host;
    struct stat st {};
    const bool exists = ::stat(final_path_.c_str(), &st) == 0;
    // A read-only file (no write permission for anyone) is not replaced, as on DOS.
    if (exists && (S_ISDIR(st.st_mode) || ::access(final_path_.c_str(), W_OK) != 0 ||
                   (st.st_mode & 0222) == 0)) {
        runtime_error(kDosAccessDenied, name_, "create");
    }
    const std::string base = final_path_.substr(final_path_.find_last_of('/') + 1);
    std::string templ = dir_of(final_path_) + "/." + base + ".XXXXXX";
    fd_ = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd_ < 0) runtime_error(dos_error_from_errno(errno, true), name_, "create");
    temp_path_ = templ;
    file_cleanup_add(temp_path_);
    ::fchmod(fd_, mode_for(final_path_));
}

// Large pieces go to the file straight from the caller's buffer; small ones
// gather first so the file sees few, large writes.
void SafeFileWriter::write(std::string_view bytes) {
    if (fd_ < 0) runtime_error(kDosFileNotOpen, name_, "write");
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
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            runtime_error(n < 0 ? dos_error_from_errno(errno, true) : kDosDiskWrite, name_,
                          "write");
        }
        done += static_cast<std::size_t>(n);
    }
    if (done == 0) return;
    // Starting the disk writes now lets them run beside the rest of the
    // work, so the sync at commit has little left to wait for.
    ::sync_file_range(fd_, static_cast<off_t>(written_), static_cast<off_t>(done),
                      SYNC_FILE_RANGE_WRITE);
    written_ += done;
}

void SafeFileWriter::commit() {
    if (fd_ < 0) runtime_error(kDosFileNotOpen, name_, "close");
    flush_pending();
    // The data and the length reach the disk before the name does.
    if (::fdatasync(fd_) != 0 && errno != EINVAL) {
        runtime_error(dos_error_from_errno(errno, true), name_, "close");
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        runtime_error(dos_error_from_errno(errno, true), name_, "close");
    }
    if (::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
        runtime_error(dos_error_from_errno(errno, true), name_, "close");
    }
    file_cleanup_remove(temp_path_);
    temp_path_.clear();
    // The rename itself reaches the disk only with its directory.
    const int dir = ::open(dir_of(final_path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void safe_replace_file(std::string_view dos_name, std::string_view content) {
    SafeFileWriter writer;
    writer.begin(dos_name);
    writer.write(content);
    writer.commit();
}
