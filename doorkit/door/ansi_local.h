#pragma once
// The local ANSI interpreter: shows on the local screen what the door sends
// the caller, by acting on the small set of ANSI sequences doors use (cursor
// moves, position, save and restore, erase line, clear, colours) through the
// text console. Nothing here reaches the comm port.

#include <array>
#include <cstdint>
#include <string_view>

#include "common/counted_string.h"

struct AnsiLocalState {
    bool in_escape = false;            // an ESC was seen and a sequence is being collected
    bool esc_pending = false;          // the byte before was the ESC itself
    CountedString<255> ansi_sequence;  // bytes after the ESC, "[" included
    bool bold = false, blink = false;  // carried from sequence to sequence
    std::uint8_t fg_index = 0;         // ANSI colour number of the foreground
    int saved_x = 0, saved_y = 0;      // cursor stored by "s"
    // Flags of the sequence being executed; cleared after each "m" or "J".
    bool reset_given = false, attr_given = false, fg_given = false, bg_given = false;
};
extern AnsiLocalState ansi_state;

// ANSI colour 0-7 to PC colour, normal and high intensity.
inline constexpr std::array<std::uint8_t, 8> ansi_normal_colors{0, 4, 2, 6, 1, 5, 3, 7};
inline constexpr std::array<std::uint8_t, 8> ansi_bright_colors{8, 12, 10, 14, 9, 13, 11, 15};

void ansi_reset();
void ansi_local_char(std::uint8_t b);
// Each byte in turn, exactly as ansi_local_char would take it.
void ansi_local_string(std::string_view text);
// Internal steps, open for tests.
void ansi_execute(const CountedString<255>& sequence);
void ansi_apply_attribute(int n);
