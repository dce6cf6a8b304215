#pragma once
// Small screen routines every installer screen uses: centring in 80
// columns, blank lines, the key pause, a menu entry and key reading.

#include <cstdint>
#include <string>
#include <string_view>

// The text behind enough spaces to centre it in 80 columns (at least one).
std::string centre_text(std::string_view text);
// n empty lines; nothing for n <= 0.
void blank_lines(int n);
// "PRESS ANY KEY TO CONTINUE" in yellow, centred, then one key.
void press_any_key();
// {key}text at column x, row y: braces in bracket_colour, key and text in text_colour.
void menu_item(int x, int y, int bracket_colour, int text_colour, char key, std::string_view text);
// True when the file opens for reading and writing; an empty name is false.
bool file_exists(std::string_view name);

// One key, a to z taken as A to Z; an extended key reads as 0 with its scan
// code consumed, so it never passes for a letter.
char read_upper_key();
// Reads keys until one of the two given capitals.
char read_choice(char a, char b);
