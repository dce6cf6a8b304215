// Colour changes: remote SGR sequences chosen from the colour sent last,
// console attributes locally.

#include <array>
#include <string>
#include <string_view>

#include "doorkit/door/door.h"

namespace {

// ANSI codes of the PC hues (low three bits of a colour).
constexpr std::array<int, 8> kAnsiFore{30, 34, 32, 36, 31, 35, 33, 37};
constexpr std::array<int, 8> kAnsiBack{40, 44, 42, 46, 41, 45, 43, 47};

// Prefix by class of the new foreground (row) and of the one sent last
// (column); a class is normal, bright, blinking, blinking bright.
constexpr std::array<std::array<std::string_view, 4>, 4> kPrefix{{
    {"", "0;", "0;", "0;"},
    {"1;", "", "0;1;", "0;1;"},
    {"5;", "0;5;", "", "0;5;"},
    {"1;5;", "5;", "1;", ""},
}};

std::string_view prefix_for(std::uint8_t f, std::uint8_t previous) {
    return kPrefix[f / 8][previous / 8];
}

bool resets(std::string_view prefix) {
    return prefix.substr(0, 2) == "0;";
}

bool local_shown() {
    return door_session.local_screen_off == 0;
}
bool remote_on() {
    return door_session.local_session == 0;
}

void send_sgr(std::string_view params) {
    std::string seq = "\x1b[";
    seq += params;
    seq += 'm';
    door_send_remote(seq);
}

// After a "0;" prefix the terminal's background is black again, so it is resent.
std::string fore_params(std::uint8_t f) {
    const DoorSession& s = door_session;
    const std::string_view prefix = prefix_for(f, s.cur_fore);
    std::string p(prefix);
    p += std::to_string(kAnsiFore[f & 7]);
    if (resets(prefix) && s.cur_back != 0) p += ";" + std::to_string(kAnsiBack[s.cur_back]);
    return p;
}

}  // namespace

void door_set_fore(std::uint8_t f) {
    DoorSession& s = door_session;
    if (f > 31 || f == s.cur_fore) return;
    if (local_shown()) door_local_fore(f);
    if (remote_on()) {
        if (f == 7 && s.cur_back == 0) {
            send_sgr("0");
        } else {
            send_sgr(fore_params(f));
        }
    }
    s.cur_fore = f;
}

void door_set_back(std::uint8_t b) {
    DoorSession& s = door_session;
    if (b > 7 || b == s.cur_back) return;
    if (local_shown()) door_local_back(b);
    s.cur_back = b;
    if (remote_on()) {
        if (s.cur_fore == 7 && b == 0) {
            send_sgr("0");
        } else {
            send_sgr(std::to_string(kAnsiBack[b]));
        }
    }
}

void door_set_color(std::uint8_t f, std::uint8_t b) {
    DoorSession& s = door_session;
    if (f > 31 || b > 7) return;
    if (f == s.cur_fore && b == s.cur_back) return;
    if (f == s.cur_fore) return door_set_back(b);
    if (b == s.cur_back) return door_set_fore(f);
    if (local_shown()) {
        door_local_fore(f);
        door_local_back(b);
    }
    if (remote_on()) {
        if (f == 7 && b == 0) {
            send_sgr("0");
        } else {
            const std::string_view prefix = prefix_for(f, s.cur_fore);
            std::string p(prefix);
            p += std::to_string(kAnsiFore[f & 7]);
            if (!(resets(prefix) && b == 0)) p += ";" + std::to_string(kAnsiBack[b]);
            send_sgr(p);
        }
    }
    s.cur_fore = f;
    s.cur_back = b;
}
