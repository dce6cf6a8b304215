#pragma once
// Text files as the programs read and write them: a line ends at CR, CR LF or
// a lone LF; the byte 1Ah ends the file; lines longer than the reader keeps
// are cut (the rest of that line is skipped). Lines are written with CR LF.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/unique_fd.h"

class TextReader {
  public:
    TextReader() = default;
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // Opens a DOS name. checked: false on failure (error() tells why)
    // instead of ending the program.
    bool open(std::string_view dos_name, bool checked = false);
    // Reads from bytes already in memory (tests, fuzzing).
    void open_bytes(std::string bytes);
    void close();
    bool is_open() const { return open_; }
    int error() const { return error_; }

    // Next line without its end, cut to max_len; false at the end of the file.
    bool read_line(std::string& line, std::size_t max_len = 255);
    bool eof();

  private:
    bool fill();
    UniqueFd fd_;
    bool open_ = false;
    bool from_memory_ = false;
    bool ended_ = false;
    int error_ = 0;
    std::string name_;
    std::string buf_;
    std::size_t pos_ = 0;
};

// Splits text bytes into lines by the same rules as TextReader.
std::vector<std::string> text_split_lines(std::string_view bytes, std::size_t max_len = 255);
