// Line input with echo and Backspace for door programs.
#include "doorkit/door/door_line_input.h"

#include <algorithm>
#include <cstdint>

#include "doorkit/door/door.h"

namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kDelete = 127;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEscape = 27;
constexpr int kLongestLine = 255;  // the kit's counted strings hold 255

// After an ESC: a caller's cursor or function key (ESC [ ... final, ESC O
// final) is read to its end and dropped, so its letters never land in the
// line. Any other key after the ESC is handed back to be taken as typed.
std::uint8_t key_after_escape() {
    std::uint8_t key = 0;
    door_read_key(key);
    if (key != '[' && key != 'O') return key;
    do door_read_key(key);
    while (key < 0x40 || key > 0x7E);
    return 0;
}

}  // namespace

std::string door_read_line(int max_length) {
    const auto limit = static_cast<std::size_t>(std::clamp(max_length, 1, kLongestLine));
    std::string line;
    for (;;) {
        std::uint8_t key = 0;
        door_read_key(key);
        if (key == kEscape) key = key_after_escape();
        if (key == kEnter) break;
        if (key == kBackspace || key == kDelete) {
            if (line.empty()) continue;
            line.pop_back();
            door_write("\b \b");
        } else if (key >= 32 && line.size() < limit) {
            line.push_back(static_cast<char>(key));
            door_write(line.substr(line.size() - 1));
        }
    }
    door_write_line();
    return line;
}
