#pragma once
// The random letters of the simulated file name: a 32-bit linear
// congruential generator that starts at 0 and is never reseeded, so every
// program run shows the same sequence of names.

#include <cstdint>
#include <string>

// The generator seed; 0 at program start.
extern std::uint32_t letter_seed;

// Steps the generator and returns a draw in 0 .. n-1.
std::uint32_t draw_random(std::uint32_t n);

// A capital letter "A" to "Y" ("Z" never comes).
char draw_letter();

// Twelve draws: eight letters, a dot in place of the ninth, three letters.
std::string draw_file_name();
