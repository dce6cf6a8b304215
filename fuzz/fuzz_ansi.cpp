// Feeds arbitrary bytes through the local ANSI interpreter on the headless
// console, in pieces split by the first byte, and checks that the cursor and
// the collected sequence stay within their bounds, and that the string path
// leaves the same screen and state as the same bytes taken one at a time.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/console.h"
#include "doorkit/door/ansi_local.h"

namespace {

// What the interpreter leaves behind: every cell, cursor, attribute, state.
struct Snapshot {
    std::array<ConCell, kScreenCols * kScreenRows> cells{};
    int x = 0, y = 0;
    std::uint8_t attr = 0;
    AnsiLocalState state;
};

bool same(const Snapshot& a, const Snapshot& b) {
    for (std::size_t i = 0; i < a.cells.size(); ++i) {
        if (a.cells[i].ch != b.cells[i].ch || a.cells[i].attr != b.cells[i].attr) return false;
    }
    const AnsiLocalState &s = a.state, &t = b.state;
    return a.x == b.x && a.y == b.y && a.attr == b.attr && s.in_escape == t.in_escape &&
           s.esc_pending == t.esc_pending && s.ansi_sequence.view() == t.ansi_sequence.view() &&
           s.bold == t.bold && s.blink == t.blink && s.fg_index == t.fg_index &&
           s.saved_x == t.saved_x && s.saved_y == t.saved_y;
}

Snapshot take() {
    Snapshot s;
    for (int y = 1; y <= kScreenRows; ++y) {
        for (int x = 1; x <= kScreenCols; ++x) {
            s.cells[static_cast<std::size_t>((y - 1) * kScreenCols + x - 1)] = con_cell(x, y);
        }
    }
    s.x = con_where_x();
    s.y = con_where_y();
    s.attr = con_text_attr();
    s.state = ansi_state;
    return s;
}

void start(const std::uint8_t* data, std::size_t size) {
    con_reset_for_tests();
    ansi_state = AnsiLocalState{};
    if (size > 0 && (data[0] & 1)) con_window(1, 1, 80, 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        setenv("WIREKIN_CONSOLE", "none", 1);
        con_init();
        return true;
    }();
    (void)started;
    start(data, size);
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t split = size > 0 ? data[0] % (size + 1) : 0;
    ansi_local_string(all.substr(0, split));
    for (char c : all.substr(split, 16)) ansi_local_char(static_cast<std::uint8_t>(c));
    ansi_local_string(all.substr(std::min(size, split + 16)));
    const int x = con_where_x(), y = con_where_y();
    if (x < 1 || x > 80 || y < 1 || y > 25) std::abort();
    if (ansi_state.ansi_sequence.bytes[0] > 255 || ansi_state.fg_index > 7) std::abort();
    const Snapshot pieces = take();

    start(data, size);
    for (char c : all) ansi_local_char(static_cast<std::uint8_t>(c));
    if (!same(pieces, take())) std::abort();
    return 0;
}
