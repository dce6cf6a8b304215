// The small screen routines shared by the installer's screens.

#include "annexer/screen.h"

#include "common/ascii.h"
#include "common/record_file.h"
#include "console/console.h"

namespace {

constexpr int kScreenWidth = 80;
constexpr std::size_t kMaxText = 255;
constexpr int kColourYellow = 14;

}  // namespace

// A text gets h + 1 leading spaces, h being half the free width with an odd
// length rounded up; never fewer than 1 nor more than 80.
std::string centre_text(std::string_view text) {
    int w = static_cast<int>(text.size());
    // The 25 characters of "PRESS ANY KEY TO CONTINUE" count as 26, so h is 27 and the text gets
    // 28 spaces.
    if (w % 2 != 0) ++w;
    const int h = (kScreenWidth - w) / 2;
    int spaces = 0;
    // Testing after the step guarantees one space even when a text wider than the screen makes h
    // negative.
    do {
        ++spaces;
    } while (spaces < h + 1 && spaces < kScreenWidth);
    std::string out(static_cast<std::size_t>(spaces), ' ');
    out.append(text);
    // The limit covers the leading spaces too, so a very long text loses its end.
    if (out.size() > kMaxText) out.resize(kMaxText);
    return out;
}

void blank_lines(int n) {
    for (int i = 0; i < n; ++i) con_write_line();
}

void press_any_key() {
    con_text_color(kColourYellow);
    con_write_line(centre_text("PRESS ANY KEY TO CONTINUE"));
    read_upper_key();
}

void menu_item(int x, int y, int bracket_colour, int text_colour, char key, std::string_view text) {
    con_goto_xy(x, y);
    con_text_color(bracket_colour);
    con_write("{");
    con_text_color(text_colour);
    con_write_char(static_cast<std::uint8_t>(key));
    con_text_color(bracket_colour);
    con_write("}");
    con_text_color(text_colour);
    con_write(text);
}

bool file_exists(std::string_view name) {
    if (name.empty()) return false;
    RecordFile f;
    // No record is read, so the record size has no bearing on the result. A file that exists but
    // cannot be opened for writing counts as absent.
    if (!f.open(name, 128, RecordFile::Mode::kReadWrite, true)) return false;
    f.close();
    return true;
}

char read_upper_key() {
    const std::uint8_t key = con_read_key();
    if (key == 0) {
        // The scan code must be taken off the input here: Delete sends 0 and then 83, which would
        // otherwise be read next as 'S' and start the setup.
        con_read_key();
        return 0;
    }
    return static_cast<char>(ascii_upper(key));
}

// Both arguments must be capitals, since read_upper_key never returns a small letter and the loop
// would not end on one.
char read_choice(char a, char b) {
    for (;;) {
        const char key = read_upper_key();
        if (key == a || key == b) return key;
    }
}
