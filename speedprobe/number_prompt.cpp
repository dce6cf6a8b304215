// The size and modifier prompts on the local keyboard.

#include "speedprobe/number_prompt.h"

#include <algorithm>
#include <cstdlib>

#include "console/console.h"
#include "doorkit/door/door.h"

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Skips the digits at pos; returns how many there were.
std::size_t skip_digits(std::string_view s, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < s.size() && is_digit(s[pos])) ++pos;
    return pos - start;
}

void skip_sign(std::string_view s, std::size_t& pos) {
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
}

// [+-] digits [. digits] [e [+-] digits], with a digit before or after the point.
bool is_decimal_real(std::string_view s) {
    std::size_t pos = 0;
    skip_sign(s, pos);
    std::size_t digits = skip_digits(s, pos);
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        digits += skip_digits(s, pos);
    }
    if (digits == 0) return false;
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
        ++pos;
        skip_sign(s, pos);
        if (skip_digits(s, pos) == 0) return false;
    }
    return pos == s.size();
}

// The next word the sysop types: empty and blank lines keep the wait going.
std::string read_word() {
    for (;;) {
        std::string word = first_word(door_read_local_line());
        if (!word.empty()) return word;
    }
}

// Puts the prompt back on its row after a bad answer. The answer was echoed
// on the local screen only, so there the rows its echo used are cleared; the
// caller's cursor still stands after the prompt (its row may differ from the
// local one by the earlier answers' line ends), so the caller's line is
// rewritten from its start instead.
void rewrite_prompt(std::string_view prompt, int prompt_row) {
    const int last =
        std::clamp(con_where_y(), prompt_row, con_window_bottom() - con_window_top() + 1);
    for (int y = prompt_row; y <= last; ++y) {
        con_goto_xy(1, y);
        con_clear_eol();
    }
    con_goto_xy(1, prompt_row);
    if (!door_session.local_session) door_send_remote("\r\x1b[K");
    door_write(prompt);
}

// Writes the prompt, then reads words until `parse` takes one.
template <typename Parse>
auto prompt_until_valid(std::string_view prompt, Parse parse) {
    door_write(prompt);
    int prompt_row = con_where_y();
    for (;;) {
        if (auto value = parse(read_word())) return *value;
        // An answer's line end on the bottom row scrolled the prompt up.
        if (con_where_y() <= prompt_row) prompt_row = std::max(1, con_where_y() - 1);
        rewrite_prompt(prompt, prompt_row);
    }
}

}  // namespace

std::string first_word(std::string_view line) {
    std::size_t start = 0;
    while (start < line.size() && is_blank(line[start])) ++start;
    std::size_t end = start;
    while (end < line.size() && !is_blank(line[end])) ++end;
    return std::string(line.substr(start, end - start));
}

std::optional<Real6> parse_file_size(std::string_view word) {
    if (!is_decimal_real(word)) return std::nullopt;
    const std::string text(word);
    const long double value = std::strtold(text.c_str(), nullptr);
    Real6 size;
    if (!real6_store(size, value) || real6_value(size) <= 0.0L) return std::nullopt;
    return size;
}

std::optional<std::int16_t> parse_modifier(std::string_view word) {
    std::size_t pos = 0;
    skip_sign(word, pos);
    const bool negative = pos > 0 && word[0] == '-';
    const std::size_t first = pos;
    if (skip_digits(word, pos) == 0 || pos != word.size() || negative) return std::nullopt;
    long value = 0;
    for (std::size_t i = first; i < word.size(); ++i) {
        value = value * 10 + (word[i] - '0');
        if (value > 32767) return std::nullopt;
    }
    if (value < 1) return std::nullopt;
    return static_cast<std::int16_t>(value);
}

Real6 prompt_file_size(std::string_view prompt) {
    return prompt_until_valid(prompt, parse_file_size);
}

std::int16_t prompt_modifier(std::string_view prompt) {
    return prompt_until_valid(prompt, parse_modifier);
}
