#pragma once
// How the door kit reads texts: numbers (decimal, or hexadecimal after "$"),
// and the words of a control-file line (upper-cased by ascii_upper).

#include <cstdint>
#include <string>
#include <string_view>

// Reads a number: leading spaces, an optional sign, then decimal digits or
// "$" and hexadecimal digits, using the whole text and fitting in a signed
// 32-bit integer. Anything else, the empty text included, reads as 0.
std::int32_t ctl_number(std::string_view text);
// The same, telling whether the text read as a number.
bool ctl_number_ok(std::string_view text, std::int32_t& value);

// Word n (1 to 3) of a line in upper case; words are split on spaces only.
std::string ctl_word(std::string_view line, int n);
// Everything after the first word, outer spaces removed, case kept.
std::string ctl_rest(std::string_view line);
// 0 for a comment or empty line, else how many of the words 1 to 3 exist.
int ctl_count_words(std::string_view line);
