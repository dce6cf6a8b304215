#pragma once
// The simulated download: a random file name, the DISPLAY.DAT screen, and a
// progress bar and percentage driven by the modem speed, the file size, the
// modifier and nothing else, so the machine's speed sets the pace.

#include <cstdint>
#include <string>

#include "speedprobe/real6.h"

// What one step adds to the progress: 1 / ((size / 10) / (speed / 10)) /
// (speed_weight / modifier), evaluated left to right in extended precision.
long double download_increment(long double file_size, std::int32_t modem_speed,
                               std::int16_t modifier);

// The progress bar for a whole percentage: one full block for every second
// step of the half-step toggle, which carries over between redraws.
struct ProgressBar {
    std::int16_t toggle = 1;
};
std::string progress_bar_text(ProgressBar& bar, std::int16_t percent);

// Runs one download with speed_test's modem speed and modifier; returns when
// the progress reaches 1.0.
void simulate_download(const Real6& file_size);

// Steps the last download took (for the benchmark and the tests).
extern std::uint64_t download_steps;
