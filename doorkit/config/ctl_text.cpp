// Number, word and upper-case helpers for the configuration texts.

#include "doorkit/config/ctl_text.h"

#include <limits>

#include "common/ascii.h"

namespace {

// Letters get their hexadecimal value in either base and the last test rejects them: "A" is 10,
// which is not below 10, so decimal text refuses it.
int digit_value(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    return v < base ? v : -1;
}

std::string_view skip_spaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

// Removes the first word and the spaces after it (the text starts at a word).
std::string_view drop_word(std::string_view s) {
    while (!s.empty() && s.front() != ' ') s.remove_prefix(1);
    return skip_spaces(s);
}

}  // namespace

bool ctl_number_ok(std::string_view text, std::int32_t& value) {
    value = 0;
    std::string_view s = skip_spaces(text);
    bool negative = false;
    // The sign comes before the "$": "-$10" reads as -16, while "$-10" is refused.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    }
    // Catches a sign or "$" with no digits after it, as well as empty text.
    if (s.empty()) return false;
    // The magnitude may reach 2^31 for the most negative number.
    const std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (char c : s) {
        const int d = digit_value(c, base);
        if (d < 0) return false;
        magnitude = magnitude * base + d;
        // Testing after each digit keeps the magnitude small enough for 64 bits, however long the
        // text is.
        if (magnitude > limit) return false;
    }
    // 2147483648 fits only with a minus sign, so the positive form is refused.
    if (!negative && magnitude == limit) return false;
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

std::int32_t ctl_number(std::string_view text) {
    std::int32_t v = 0;
    // The result can be ignored because a failed read leaves v at 0.
    ctl_number_ok(text, v);
    return v;
}

std::string ctl_word(std::string_view line, int n) {
    std::string_view s = skip_spaces(line);
    // Past the last word the text becomes empty and stays so, which gives an empty result for a
    // missing word.
    for (int i = 1; i < n; ++i) s = drop_word(s);
    const std::size_t end = s.find(' ');
    return ascii_upper(s.substr(0, end));
}

std::string ctl_rest(std::string_view line) {
    std::string_view s = drop_word(skip_spaces(line));
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

int ctl_count_words(std::string_view line) {
    // A semicolon in the first or second column marks a comment, so " ;note" counts as one too.
    if (line.empty() || line[0] == ';' || (line.size() > 1 && line[1] == ';')) return 0;
    int count = 0;
    // Counting stops at three, the most words ctl_apply_line takes singly; a line of spaces gives
    // 0.
    for (int n = 1; n <= 3; ++n) {
        if (!ctl_word(line, n).empty()) ++count;
    }
    return count;
}
