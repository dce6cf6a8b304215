#pragma once
// The two numbers the sysop types on the local keyboard: the console's line
// input, the first word of the first line that is not blank, the rest of
// that line dropped. Nothing typed here goes to or comes from the caller.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "speedprobe/real6.h"

// A test size: the usual decimal forms (sign, digits, point, exponent), taken
// only when it is above 0 and a Real6 holds it.
std::optional<Real6> parse_file_size(std::string_view word);
// A modifier: a signed decimal integer from 1 to 32767.
std::optional<std::int16_t> parse_modifier(std::string_view word);

// The first word of a line (blanks and tabs separate words); empty when the
// line holds none.
std::string first_word(std::string_view line);

// Writes the prompt and reads a size; an answer that does not read
// rewrites the prompt's line and asks again.
Real6 prompt_file_size(std::string_view prompt);
std::int16_t prompt_modifier(std::string_view prompt);
