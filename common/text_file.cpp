// Text file reading and writing with DOS line ends and the 1Ah end mark.

#include "common/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/dos_error.h"
#include "common/dos_path.h"
#include "common/eintr_retry.h"
#include "common/regular_file.h"

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr char kEndOfFile = '\x1a';

}  // namespace

bool TextReader::open(std::string_view dos_name, bool checked) {
    close();
    name_ = std::string(dos_name);
    error_ = 0;
    const DosResolved where = dos_resolve(dos_name);
    UniqueFd fd;
    if (where.error != 0) {
        error_ = where.error;
    } else {
        fd = open_regular_file(where.host, O_RDONLY, error_);
    }
    if (error_ != 0) {
        if (!checked) runtime_error(error_, name_, "open");
        return false;
    }
    fd_ = std::move(fd);
    open_ = true;
    return true;
}

void TextReader::open_bytes(std::string bytes) {
    close();
    buf_ = std::move(bytes);
    from_memory_ = true;
    open_ = true;
}

void TextReader::close() {
    fd_.reset();
    open_ = false;
    from_memory_ = false;
    ended_ = false;
    buf_.clear();
    pos_ = 0;
}

// Brings more bytes in; false at the end of the data.
bool TextReader::fill() {
    if (from_memory_ || !fd_.valid()) return false;
    buf_.erase(0, pos_);
    pos_ = 0;
    char chunk[kChunk];
    const ssize_t n = retry_eintr([&] { return ::read(fd_.get(), chunk, sizeof chunk); });
    if (n < 0) runtime_error(kDosDiskRead, name_, "read");
    buf_.append(chunk, static_cast<std::size_t>(n));
    return n > 0;
}

bool TextReader::eof() {
    if (!open_ || ended_) return true;
    if (pos_ >= buf_.size() && !fill()) return true;
    return buf_[pos_] == kEndOfFile;
}

// A line ends at CR (an LF right after it belongs to the same end), at a lone
// LF, at 1Ah or at the end of the data; what passes max_len is dropped.
bool TextReader::read_line(std::string& line, std::size_t max_len) {
    line.clear();
    if (eof()) return false;
    for (;;) {
        if (pos_ >= buf_.size() && !fill()) return true;
        const char c = buf_[pos_];
        if (c == kEndOfFile) {
            ended_ = true;
            return true;
        }
        ++pos_;
        if (c == '\n') return true;
        if (c == '\r') {
            if (pos_ >= buf_.size()) fill();
            if (pos_ < buf_.size() && buf_[pos_] == '\n') ++pos_;
            return true;
        }
        if (line.size() < max_len) line.push_back(c);
    }
}

std::vector<std::string> text_split_lines(std::string_view bytes, std::size_t max_len) {
    TextReader reader;
    reader.open_bytes(std::string(bytes));
    std::vector<std::string> lines;
    std::string line;
    while (reader.read_line(line, max_len)) lines.push_back(line);
    return lines;
}
