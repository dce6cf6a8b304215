// Display files: one lettered section of a text file, raw to the caller and
// through the local ANSI interpreter on the local screen.

#include <array>
#include <string>

#include "common/data_file.h"
#include "doorkit/door/door.h"

namespace {

// The display file's extension for each graphics mode.
struct DisplayExtension {
    int mode;
    std::string_view extension;
};
constexpr DisplayExtension kDisplayExtensions[] = {
    {kGraphicsNone, ""},      {kGraphicsAscii, ".ASC"}, {kGraphicsAnsi, ".ANS"},
    {kGraphicsMusic, ".MUS"}, {kGraphicsRip, ".ANS"},
};

constexpr char kEndOfFile = 0x1A;

// A dotted name is taken as it stands; otherwise the graphics modes from the
// caller's down to 1 are tried, then the file ERROR. Only a regular file
// opens: a directory or a device of the name counts as missing.
bool open_display(std::string_view name, DataReader& in) {
    if (name.find('.') != std::string_view::npos) return in.open(name);
    for (int k = door_session.graphics_mode; k >= kGraphicsNone; --k) {
        for (const DisplayExtension& e : kDisplayExtensions)
            if (e.mode == k && in.open(std::string(name) + std::string(e.extension))) return true;
    }
    return in.open("ERROR");
}

// The first run of lines starting with letter; the letter itself is not shown.
void show_section(char letter, DataReader& in) {
    std::array<char, 4096> buf{};
    int column = 0;
    bool in_section = false;
    char last = 0;
    for (long n = in.read(buf); n > 0; n = in.read(buf)) {
        for (long i = 0; i < n; ++i) {
            const char c = buf[static_cast<std::size_t>(i)];
            if (c == kEndOfFile) return;
            if (last == '\n') column = 0;
            last = c;
            if (column == 0) {
                if (!in_section && c == letter) {
                    in_section = true;
                } else if (in_section && c != letter) {
                    return;
                }
            } else if (in_section) {
                door_write_char(static_cast<std::uint8_t>(c));
            }
            ++column;
        }
    }
}

}  // namespace

void door_display_file(char letter, std::string_view name) {
    DoorSession& s = door_session;
    name = name.substr(0, 255);
    const std::uint8_t saved_ansi = s.local_ansi;
    s.local_ansi = 1;
    DataReader in;
    if (!open_display(name, in)) {
        door_write_line("File " + std::string(name) + " missing");
        s.local_ansi = saved_ansi;
        return;
    }
    show_section(letter, in);
    s.local_ansi = saved_ansi;
    door_set_fore(s.default_fore);
}
