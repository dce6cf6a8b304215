// The numbered lines of a text drop file.

#include "doorkit/config/drop_lines.h"

#include "common/dos_path.h"
#include "common/text_file.h"
#include "doorkit/config/ctl_read.h"
#include "doorkit/config/door_session.h"

// Turns a drop file, or bytes already in memory, into lines that a parser can index by number
// without checking how many exist. Loading also leaves a record in globals: the host path after a
// successful open, the name and reason after a failed one. Neither outcome clears the other's
// record.
const std::string& DropLines::operator[](int n) const {
    // Static, so the reference handed back for a missing line outlives the call.
    static const std::string kEmpty;
    if (n < 1 || static_cast<std::size_t>(n) > lines.size()) return kEmpty;
    return lines[static_cast<std::size_t>(n - 1)];
}

DropLines drop_lines_from_bytes(std::string_view bytes, int count) {
    TextReader reader;
    reader.open_bytes(std::string(bytes));
    DropLines out;
    std::string line;
    while (static_cast<int>(out.lines.size()) < count && reader.read_line(line, 255)) {
        out.lines.push_back(line);
    }
    return out;
}

namespace {
std::string g_failed_open;
std::string g_opened_host_path;
}  // namespace

void drop_note_opened(std::string_view name) {
    ctl_note_file_read(name);
    g_opened_host_path = dos_resolve(name).host;
}

const std::string& drop_opened_path() {
    return g_opened_host_path;
}

void drop_forget_opened() {
    g_opened_host_path.clear();
}

std::string drop_failed_open() {
    return g_failed_open;
}

void drop_note_failed_open(std::string_view name, int dos_error) {
    g_failed_open = std::string(name) + ": " + ctl_dos_error_words(dos_error);
}

// No separator is added: "C:\BBS" and "DOOR.SYS" would give "C:\BBSDOOR.SYS", so drop_path must
// end with its own.
std::string drop_file_path(std::string_view file_name) {
    return door_session.drop_path.str() + std::string(file_name);
}

bool drop_load_lines(std::string_view file_name, int count, DropLines& out) {
    const std::string name = drop_file_path(file_name);
    TextReader reader;
    if (!reader.open(name, true)) {
        // A failed open leaves out as the caller passed it.
        drop_note_failed_open(name, reader.error());
        return false;
    }
    drop_note_opened(name);
    out.lines.clear();
    std::string line;
    // Testing the count first means no line beyond the last wanted one is read.
    while (static_cast<int>(out.lines.size()) < count && reader.read_line(line, 255)) {
        out.lines.push_back(line);
    }
    reader.close();
    return true;
}
