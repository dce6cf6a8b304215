#pragma once
// Files of fixed-size records. Failures end the program with the run-time
// error report, except on a checked open, which reports through its result.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/unique_fd.h"

class RecordFile {
  public:
    enum class Mode { kRead, kReadWrite };

    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens a DOS name. checked: a failure returns false (error() tells why)
    // instead of ending the program.
    bool open(std::string_view dos_name, std::size_t record_size, Mode mode, bool checked = false);
    void close();
    bool is_open() const { return fd_.valid(); }
    int error() const { return error_; }

    // Whole records in the file (a partial last record is not counted).
    std::uint64_t count();
    // True when the file's length is not a whole number of records.
    bool has_partial_record();
    // Reads record `index` (0-based) into record, which holds one record; a
    // short read is error 100.
    void read(std::uint64_t index, std::span<std::uint8_t> record);
    // Reads the next record in order; false at the end of the whole records,
    // error 100 on a partial one.
    bool read_next(std::span<std::uint8_t> record);
    // The whole records from the next one on that one block read holds, in
    // place (empty at the end of the whole records, error 100 on a partial
    // one). They stay valid until the next read or write; the next record is
    // the one after them.
    std::span<const std::uint8_t> read_run();
    // One positioned write of record `index`, followed by a flush.
    void write(std::uint64_t index, std::span<const std::uint8_t> record);

    const std::string& name() const { return name_; }

  private:
    bool fail(int code, std::string_view operation, bool checked);
    void refill();
    bool load_next();
    UniqueFd fd_;
    Mode mode_ = Mode::kRead;
    // Sequential reads come from a block of whole records read at once.
    std::vector<std::uint8_t> block_;
    std::uint64_t block_first_ = 0;  // record number of block_[0]
    std::size_t block_records_ = 0;
    bool block_partial_ = false;  // the file ended inside a record after the block
    int error_ = 0;
    std::size_t record_size_ = 0;
    std::uint64_t next_ = 0;
    std::string name_;
};
