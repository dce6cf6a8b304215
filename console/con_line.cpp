// Line input with the PC console's editing keys, and the words and numbers
// read from such lines.

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "console/con_internal.h"

namespace {

// Limits typed characters only; Ctrl+D and Ctrl+F need no check, because they copy from a previous
// line that obeyed the same limit.
constexpr std::size_t kMaxLine = 126;

std::string g_previous;  // the last line entered, for Ctrl+D and Ctrl+F
std::string g_rest;      // what a word read left of its line
// Separate from g_rest being empty: once a word has used up its line, the flag stays set and
// con_read_line returns an empty string without reading keys.
bool g_have_rest = false;

void append(std::string& line, std::uint8_t c) {
    line.push_back(static_cast<char>(c));
    con_write_char(c);
}

// The caller must make sure the line is not empty, since pop_back on an empty string is undefined.
void erase_one(std::string& line) {
    line.pop_back();
    con_write("\b \b");
}

// Edits one line on the keyboard until Enter.
std::string edit_line() {
    std::string line;
    for (;;) {
        const std::uint8_t k = con_read_key();
        switch (k) {
            case 0:  // an extended key; its scan code is no character
                // Consumed here, or scan code 75 would be typed as K.
                con_read_key();
                break;
            case 13:
                con_write("\r\n");
                g_previous = line;
                return line;
            case 8:
            case 19:
                if (!line.empty()) erase_one(line);
                break;
            case 27:
            case 1:
                while (!line.empty()) erase_one(line);
                break;
            case 4:
                // Recall goes by position, not content: after the line hello, typing ju and then
                // Ctrl+D adds l.
                if (line.size() < g_previous.size())
                    append(line, static_cast<std::uint8_t>(g_previous[line.size()]));
                break;
            case 6:
                while (line.size() < g_previous.size())
                    append(line, static_cast<std::uint8_t>(g_previous[line.size()]));
                break;
            default:
                if (k >= 32 && k != 127 && line.size() < kMaxLine) append(line, k);
                break;
        }
    }
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// A decimal real: sign, digits, an optional point and fraction, an optional
// exponent; at least one digit before the exponent.
bool is_decimal_real(std::string_view w) {
    std::size_t i = 0;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < w.size() && w[i] >= '0' && w[i] <= '9') ++i, ++digits;
    if (i < w.size() && w[i] == '.') {
        ++i;
        while (i < w.size() && w[i] >= '0' && w[i] <= '9') ++i, ++digits;
    }
    // Digits on either side of the point count together, so 5. and .5 pass while a lone point
    // fails.
    if (digits == 0) return false;
    if (i < w.size() && (w[i] == 'e' || w[i] == 'E')) {
        ++i;
        if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < w.size() && w[i] >= '0' && w[i] <= '9') ++i, ++exp_digits;
        if (exp_digits == 0) return false;
    }
    return i == w.size();
}

void drop_rest() {
    g_rest.clear();
    g_have_rest = false;
}

}  // namespace

void con_line_reset() {
    g_previous.clear();
    drop_rest();
}

std::string con_read_line() {
    con_enter();
    if (g_have_rest) {
        g_have_rest = false;
        // Starts at the blank after the word: 12 abc leaves a space and then abc.
        return std::exchange(g_rest, {});
    }
    return edit_line();
}

std::string con_read_word() {
    con_enter();
    for (;;) {
        if (!g_have_rest) {
            g_rest = edit_line();
            g_have_rest = true;
        }
        std::size_t start = 0;
        while (start < g_rest.size() && is_blank(g_rest[start])) ++start;
        if (start == g_rest.size()) {
            // A blank line holds no word; forgetting it makes the next turn read a new line.
            drop_rest();
            continue;
        }
        std::size_t end = start;
        while (end < g_rest.size() && !is_blank(g_rest[end])) ++end;
        std::string word = g_rest.substr(start, end - start);
        g_rest.erase(0, end);
        return word;
    }
}

bool con_read_long(long& value) {
    const std::string word = con_read_word();
    // The rest of the line goes even when the word is no number: from 12 34 the 34 is lost.
    drop_rest();
    value = 0;
    std::string_view digits = word;
    const bool plus = !digits.empty() && digits[0] == '+';
    // from_chars rejects a leading plus, so it is removed first; a minus after it then fails the
    // digit check, as in +-5.
    if (plus) digits.remove_prefix(1);
    const std::size_t first = !plus && !digits.empty() && digits[0] == '-' ? 1 : 0;
    if (digits.size() == first) return false;
    for (std::size_t i = first; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9') return false;
    }
    long v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // A number too large for long ends here, with value still 0.
    if (ec != std::errc{} || end != digits.data() + digits.size()) return false;
    value = v;
    return true;
}

bool con_read_real(double& value) {
    const std::string word = con_read_word();
    drop_rest();
    value = 0;
    // Checked first because strtod alone would also accept inf, nan and hexadecimal.
    if (!is_decimal_real(word)) return false;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // Overflow, as from 1e999, counts as a failed read.
    if (v == HUGE_VAL || v == -HUGE_VAL) return false;
    value = v;
    return true;
}
