#pragma once
// Whole-file replacement: the content goes to a temporary file in the same
// directory, is flushed to disk and renamed over the old file, so a crash
// leaves the old file or the new one, never a mix.

#include <cstddef>
#include <string>
#include <string_view>

class SafeFileWriter {
  public:
    SafeFileWriter() = default;
    ~SafeFileWriter();  // an uncommitted temporary file is removed
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Starts replacing (or creating) a DOS name; failures end the program
    // with the run-time error report.
    void begin(std::string_view dos_name);
    void write(std::string_view bytes);
    void write_line(std::string_view line);  // line then CR LF
    // Flushes, syncs and renames into place.
    void commit();

  private:
    void flush_pending();
    void write_out(std::string_view bytes);
    int fd_ = -1;
    std::string name_, final_path_, temp_path_;
    std::string pending_;
    std::size_t written_ = 0;  // bytes already handed to the file
};

// Replaces a DOS name's whole content in one go.
void safe_replace_file(std::string_view dos_name, std::string_view content);
