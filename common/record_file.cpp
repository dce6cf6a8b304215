// Fixed-size record files: reads, writes and block-wise scans.

#include "common/record_file.h"
#include "common/eintr_retry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/dos_error.h"
#include "common/dos_path.h"
#include "common/regular_file.h"

namespace {

// Gives numbered access to fixed-size records in a file, with a one-block cache for reading in
// order. Opening resolves the DOS name, checks the file and empties the cache. Sequential reads go
// through load_next, which refills the block from next_ when that record is not in it, while
// positioned reads and writes go straight to the descriptor. All of them move next_, so a
// sequential read continues after the last record touched. A write also patches the cached block,
// which keeps both paths in agreement.
constexpr std::size_t kBlockBytes = 1 << 20;

// Reads until count bytes or the end of the file; -1 on a failure.
long read_fully(int fd, std::uint8_t* buf, std::size_t count, off_t offset) {
    std::size_t got = 0;
    // pread may deliver less than asked, so the loop asks for the rest; only a zero return, the
    // end of the file, yields a short count.
    while (got < count) {
        const ssize_t n = retry_eintr(
            [&] { return ::pread(fd, buf + got, count - got, offset + static_cast<off_t>(got)); });
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long>(got);
}

}  // namespace

bool RecordFile::fail(int code, std::string_view operation, bool checked) {
    error_ = code;
    if (!checked) runtime_error(code, name_, operation);
    return false;
}

bool RecordFile::open(std::string_view dos_name, std::size_t record_size, Mode mode, bool checked) {
    // Closing comes before name_ changes, so a failed close is reported under the old file's name.
    close();
    name_ = std::string(dos_name);
    record_size_ = record_size;
    mode_ = mode;
    next_ = 0;
    block_records_ = 0;
    block_partial_ = false;
    error_ = 0;
    const DosResolved where = dos_resolve(dos_name);
    if (where.error != 0) return fail(where.error, "open", checked);
    int error = 0;
    UniqueFd fd = open_regular_file(where.host, mode == Mode::kRead ? O_RDONLY : O_RDWR, error);
    if (!fd.valid()) return fail(error, "open", checked);
    // A file nobody may write carries DOS's read-only attribute: opening it
    // for writing is refused, also when root's rights would let it through.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || (mode == Mode::kReadWrite && (st.st_mode & 0222) == 0)) {
        return fail(kDosAccessDenied, "open", checked);
    }
    // The member takes the descriptor only after every check, so a refused checked open leaves
    // is_open() false.
    fd_ = std::move(fd);
    return true;
}

void RecordFile::close() {
    if (!fd_.valid()) return;
    block_records_ = 0;
    // Linux has already released the descriptor when close reports EINTR, so that counts as
    // closed.
    if (fd_.close() != 0 && errno != EINTR)
        runtime_error(dos_error_from_errno(errno, true), name_, "close");
}

std::uint64_t RecordFile::count() {
    struct stat st {};
    if (!fd_.valid()) runtime_error(kDosFileNotOpen, name_, "size");
    if (::fstat(fd_.get(), &st) != 0) runtime_error(kDosDiskRead, name_, "size");
    // With 100-byte records, a 250-byte file counts 2, and has_partial_record sees the remaining
    // 50 bytes.
    return static_cast<std::uint64_t>(st.st_size) / record_size_;
}

bool RecordFile::has_partial_record() {
    struct stat st {};
    if (!fd_.valid()) runtime_error(kDosFileNotOpen, name_, "size");
    if (::fstat(fd_.get(), &st) != 0) runtime_error(kDosDiskRead, name_, "size");
    return static_cast<std::uint64_t>(st.st_size) % record_size_ != 0;
}

void RecordFile::read(std::uint64_t index, std::span<std::uint8_t> record) {
    assert(record.size() == record_size_);
    if (!fd_.valid()) runtime_error(kDosFileNotOpen, name_, "read");
    const long got = read_fully(fd_.get(), record.data(), record_size_,
                                static_cast<off_t>(index * record_size_));
    if (got != static_cast<long>(record_size_)) runtime_error(kDosDiskRead, name_, "read");
    next_ = index + 1;
}

// Fills the block with as many whole records from next_ on as it holds.
void RecordFile::refill() {
    // Records of 100 bytes give 10485 per block, or 1048500 bytes; a record larger than the block
    // size still gets room for one.
    const std::size_t per_block = std::max<std::size_t>(1, kBlockBytes / record_size_);
    block_.resize(per_block * record_size_);
    const long got = read_fully(fd_.get(), block_.data(), block_.size(),
                                static_cast<off_t>(next_ * record_size_));
    if (got < 0) runtime_error(kDosDiskRead, name_, "read");
    const auto bytes = static_cast<std::size_t>(got);
    block_first_ = next_;
    block_records_ = bytes / record_size_;
    block_partial_ = bytes % record_size_ != 0;
}

// Makes the block hold record next_; false at the end of the whole records.
bool RecordFile::load_next() {
    if (!fd_.valid()) runtime_error(kDosFileNotOpen, name_, "read");
    // Any next_ inside the block is served without file access, also after a positioned read or
    // write moved it.
    if (block_records_ > 0 && next_ >= block_first_ && next_ < block_first_ + block_records_)
        return true;
    refill();
    if (block_records_ > 0) return true;
    // A partial tail is an error only once the whole records before it are used up: at 250 bytes,
    // the refill at record 2 finds 50 bytes and no whole record.
    if (block_partial_) runtime_error(kDosDiskRead, name_, "read");
    return false;
}

std::span<const std::uint8_t> RecordFile::read_run() {
    if (!load_next()) return {};
    const auto skip = static_cast<std::size_t>(next_ - block_first_);
    // If 10 of 10485 cached records were already taken, the run holds the other 10475.
    const std::size_t run = block_records_ - skip;
    next_ += run;
    return std::span<const std::uint8_t>(block_).subspan(skip * record_size_, run * record_size_);
}

bool RecordFile::read_next(std::span<std::uint8_t> record) {
    assert(record.size() == record_size_);
    if (!load_next()) return false;
    const std::size_t at = static_cast<std::size_t>(next_ - block_first_) * record_size_;
    std::memcpy(record.data(), block_.data() + at, record_size_);
    ++next_;
    return true;
}

void RecordFile::write(std::uint64_t index, std::span<const std::uint8_t> record) {
    assert(record.size() == record_size_);
    const std::uint8_t* buf = record.data();
    if (!fd_.valid()) runtime_error(kDosFileNotOpen, name_, "write");
    if (mode_ == Mode::kRead) runtime_error(kDosAccessDenied, name_, "write");
    const auto offset = static_cast<off_t>(index * record_size_);
    std::size_t done = 0;
    while (done < record_size_) {
        const ssize_t n = retry_eintr([&] {
            return ::pwrite(fd_.get(), buf + done, record_size_ - done,
                            offset + static_cast<off_t>(done));
        });
        // A zero return counts as a failed write, since retrying it could loop forever.
        if (n <= 0)
            runtime_error(n < 0 ? dos_error_from_errno(errno, true) : kDosDiskWrite, name_,
                          "write");
        done += static_cast<std::size_t>(n);
    }
    // EINVAL means the file does not support syncing, which does not make the write a failure.
    if (retry_eintr([&] { return ::fdatasync(fd_.get()); }) != 0 && errno != EINVAL) {
        runtime_error(dos_error_from_errno(errno, true), name_, "flush");
    }
    // Without this copy, a later read_next could return the record's old bytes from the block; an
    // empty block matches no index.
    if (index >= block_first_ && index < block_first_ + block_records_) {
        const std::size_t at = static_cast<std::size_t>(index - block_first_) * record_size_;
        std::memcpy(block_.data() + at, buf, record_size_);
    }
    next_ = index + 1;
}
