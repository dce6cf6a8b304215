// IGMDATA.DAT entries: the record an install appends and the rewrite that drops
// it.

#include "annexer/igm_data.h"

#include <algorithm>
#include <vector>

#include "common/text_file.h"

namespace {

constexpr char kEndOfFile = '\x1A';
constexpr std::size_t kEofWindow = 128;
constexpr std::size_t kMaxLine = 255;

void add_line(std::string& out, std::string_view line) {
    out.append(line);
    out.append("\r\n");
}

}  // namespace

bool text_contains(std::string_view text, std::string_view needle) {
    // A find for an empty string succeeds at position 0, so without the first test an empty
    // program name would blank the first line of every entry on uninstall.
    return !needle.empty() && text.find(needle) != std::string_view::npos;
}

std::string igm_program_line(const SetupRecord& setup, std::string_view igm_dir) {
    std::string line = "@";
    // No separator is added, so igm_dir has to end in one: "C:\GAMES\" and "X.EXE" with marker_p
    // set give "@C:\GAMES\X.EXE *P*".
    line.append(igm_dir);
    line.append(setup.igm_program.view());
    if (setup.marker_p != 0) line.append(" *P*");
    if (setup.marker_n != 0) line.append(" *N*");
    return line;
}

std::string igm_name_line(const SetupRecord& setup) {
    return "@" + setup.igm_name.str();
}

// Appending overwrites an end-of-file mark near the end, so the game's reader
// does not stop before the new entry.
std::string install_content(std::string_view old_bytes, std::string_view program_line,
                            std::string_view name_line) {
    // For 300 old bytes the scan starts at 172; a file of 128 bytes or fewer is scanned from its
    // start.
    const std::size_t from = old_bytes.size() > kEofWindow ? old_bytes.size() - kEofWindow : 0;
    const std::size_t mark = old_bytes.find(kEndOfFile, from);
    // With no mark found, mark is npos and substr keeps everything.
    std::string out(old_bytes.substr(0, mark));
    add_line(out, program_line);
    add_line(out, name_line);
    return out;
}

std::string uninstall_content(std::string_view old_bytes, std::string_view igm_program,
                              std::string_view igm_name) {
    const std::vector<std::string> lines = text_split_lines(old_bytes, kMaxLine);
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty() || lines[i][0] != '@') continue;
        const std::string& first = lines[i];
        // Advancing i here consumes the second line, so a name line beginning with "@" is not
        // taken for a new entry. An entry cut off at the end of the file gets an empty second
        // line.
        const std::string second = i + 1 < lines.size() ? lines[++i] : std::string();
        add_line(out, text_contains(first, igm_program) ? std::string_view() : first);
        add_line(out, text_contains(second, igm_name) ? std::string_view() : second);
    }
    return out;
}
