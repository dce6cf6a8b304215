#pragma once
// The control strings the terminal back end sends, from terminfo with plain
// ANSI forms where a capability is missing.

#include <string>

struct TermCaps {
    std::string clear, sgr0, bold, blink, civis, cnorm;
    std::string fg[16];           // PC colour -> foreground string
    std::string bg[8];            // PC colour -> background string
    bool bright_by_bold = false;  // no 16 colours: bright foregrounds need bold
    bool ansi_cup = true;         // cursor moves are ESC [ row ; col H
    std::string cup_cap;          // otherwise the terminfo form
    // Also ANSI: relative moves (CUU CUD CUF CUB, CHA) and merged SGR codes.
    bool ansi_moves = true;
    std::string el;   // erase to the end of the line; empty when missing
    bool ech = true;  // ESC [ n X erases n cells from the cursor
    bool bce = true;  // erasing fills with the current background colour
    // The description names colours. A terminal described without them has
    // one background, which the renderer takes for PC black: what a clear
    // leaves is then known, even without bce.
    bool colours_described = true;
    bool rep = true;  // ESC [ n b repeats the character just written n times

    // Moves the cursor to 0-based row and column.
    void cup(std::string& out, int row, int col) const;
};

// Reads the terminal description for the terminal on fd; false when it is
// unknown or cannot place the cursor.
bool term_caps_load(TermCaps& caps, int fd);
// The same for a terminal type by name (an attached console's TERM).
bool term_caps_load_named(TermCaps& caps, const std::string& name);
// The fixed ANSI forms (also used by tests).
TermCaps term_caps_ansi();
