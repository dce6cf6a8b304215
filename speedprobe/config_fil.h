#pragma once
// CONFIG.FIL: the game's pacing file for simulated downloads, one line that
// holds the modifier.

#include <cstdint>
#include <string>

inline constexpr const char* kConfigFileName = "CONFIG.FIL";

// The file's whole content: the modifier as a signed decimal, then CR LF.
std::string config_fil_content(std::int16_t modifier);

// Creates or replaces CONFIG.FIL in the current directory; a failure ends
// the program with the run-time error report.
void write_config_fil(std::int16_t modifier);
