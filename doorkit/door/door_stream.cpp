#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "doorkit/door/door.h"

// door_output and the number formatting written through it.

DoorOutput door_output;

void DoorOutput::put(std::string_view s) {
    for (char c : s) {
        if (used_ == kBufferSize) flush();
        buf_[used_++] = c;
    }
}

void DoorOutput::flush() {
    const int n = used_;
    used_ = 0;
    for (int i = 0; i < n; ++i) door_write(std::string_view(&buf_[i], 1));
}

namespace {

std::string pad_left(std::string s, int width) {
    if (width > 0 && static_cast<int>(s.size()) < width) {
        s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    }
    return s;
}

// Adds one to a string of decimal digits.
void increment_digits(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(0, 1, '1');
}

// |value| x 10^decimals rounded to an integer, halves away from zero, taken
// from the 18 significant digits of the value's decimal form.
std::string scaled_digits(long double magnitude, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17Le", magnitude);
    std::string mantissa;
    const char* p = text;
    for (; *p != 'e'; ++p) {
        if (*p != '.') mantissa += *p;
    }
    const int exponent = std::atoi(p + 1);
    const long keep = static_cast<long>(exponent) + 1 + decimals;
    const long have = static_cast<long>(mantissa.size());
    if (keep >= have) return mantissa + std::string(static_cast<std::size_t>(keep - have), '0');
    if (keep < 0) return "0";
    std::string digits = mantissa.substr(0, static_cast<std::size_t>(keep));
    if (digits.empty()) digits = "0";
    if (mantissa[static_cast<std::size_t>(keep)] >= '5') increment_digits(digits);
    return digits;
}

}  // namespace

std::string door_format_int(long long value, int width) {
    return pad_left(std::to_string(value), width);
}

std::string door_format_fixed(long double value, int width, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 30) decimals = 30;
    if (!std::isfinite(value)) return pad_left(std::isnan(value) ? "NAN" : "INF", width);
    std::string digits = scaled_digits(std::fabs(value), decimals);
    const std::size_t d = static_cast<std::size_t>(decimals);
    if (digits.size() <= d) digits.insert(0, d + 1 - digits.size(), '0');
    std::string text = value < 0 ? "-" : "";
    text += digits.substr(0, digits.size() - d);
    if (d > 0) text += "." + digits.substr(digits.size() - d);
    return pad_left(text, width);
}
