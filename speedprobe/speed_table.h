#pragma once
// The menu's modem speeds and the program state the speed test keeps for
// its whole run.

#include <array>
#include <cstdint>
#include <string_view>

#include "speedprobe/real6.h"

struct SpeedChoice {
    char key;
    std::string_view menu_line;
    std::int32_t modem_speed;  // 0 for Quit
};

// Menu lines in the order they are shown; key "0" is Quit.
inline constexpr std::array<SpeedChoice, 10> kSpeedTable{{
    {'1', "  (1) 300", 300},
    {'2', "  (2) 1200", 1200},
    {'3', "  (3) 2400", 2400},
    {'4', "  (4) 9600", 9600},
    {'5', "  (5) 14400", 14400},
    {'6', "  (6) 19200", 19200},
    {'7', "  (7) 28800", 28800},
    {'8', "  (8) 33600", 33600},
    {'9', "  (9) 57600", 57600},
    {'0', "  (0) Quit", 0},
}};

// The modem speed of a menu key "1" to "9"; 0 for any other key.
std::int32_t speed_for_key(char key);

// 60000 - |6000 - modem speed|: how heavily the speed slows the download.
std::int32_t speed_weight(std::int32_t modem_speed);

struct SpeedTestState {
    char menu_key = ' ';  // last key read; also the Y/N answer
    std::int32_t modem_speed = 0;
    Real6 file_size;
    std::int16_t modifier = 0;
};

extern SpeedTestState speed_test;
