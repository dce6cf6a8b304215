// Feeds arbitrary bytes through the local ANSI interpreter on the headless
// console, in two calls split by the first byte, and checks that the cursor
// and the collected sequence stay within their bounds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/console.h"
#include "doorkit/door/ansi_local.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        setenv("WIREKIN_CONSOLE", "none", 1);
        con_init();
        return true;
    }();
    (void)started;
    con_reset_for_tests();
    ansi_state = AnsiLocalState{};
    if (size > 0 && (data[0] & 1)) con_window(1, 1, 80, 24);
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t split = size > 0 ? data[0] % (size + 1) : 0;
    ansi_local_string(all.substr(0, split));
    for (char c : all.substr(split, 16)) ansi_local_char(static_cast<std::uint8_t>(c));
    ansi_local_string(all.substr(std::min(size, split + 16)));
    const int x = con_where_x(), y = con_where_y();
    if (x < 1 || x > 80 || y < 1 || y > 25) std::abort();
    if (ansi_state.ansi_sequence.bytes[0] > 255 || ansi_state.fg_index > 7) std::abort();
    return 0;
}
