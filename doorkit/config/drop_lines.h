#pragma once
// The lines of a text drop file as the readers see them: numbered from 1,
// each cut to 255 characters, a line the file lacks reading as empty.

#include <string>
#include <string_view>
#include <vector>

struct DropLines {
    std::vector<std::string> lines;
    // Line n (from 1); empty when the file has fewer lines.
    const std::string& operator[](int n) const;
};

// The first `count` lines of text bytes (fixtures and fuzzing).
DropLines drop_lines_from_bytes(std::string_view bytes, int count);
// Opens drop_path + file_name and reads its first `count` lines; false when
// the file cannot be opened. Notes the name for --check.
bool drop_load_lines(std::string_view file_name, int count, DropLines& out);
// The last drop file that could not be opened and why ("DOOR.SYS: file not
// found"), for the standard-error report; empty when none failed.
std::string drop_failed_open();
void drop_note_failed_open(std::string_view name, int dos_error);
// A drop file read: its name for --check and its host path, as the file
// is spelt on disk, for the door log.
void drop_note_opened(std::string_view name);
// The host path of the drop file read (empty when none was), for the log.
const std::string& drop_opened_path();
void drop_forget_opened();
// drop_path + file_name.
std::string drop_file_path(std::string_view file_name);
