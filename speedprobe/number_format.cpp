#include "speedprobe/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSignificant = 18;

// Adds one to the decimal digit string at position `last` and before,
// carrying; returns true when the carry ran out of the front.
bool increment_digits(std::string& digits, std::size_t last) {
    for (std::size_t i = last + 1; i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

// Rounds a digit string (first digit significant, decimal exponent `exp10`
// for the first digit) to `keep` digits, a half away from zero; the digits
// kept may grow to a leading "1" with exp10 one higher.
void round_digits(std::string& digits, int& exp10, std::size_t keep) {
    if (digits.size() <= keep) {
        digits.resize(keep, '0');
        return;
    }
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up && keep > 0 && increment_digits(digits, keep - 1)) {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++exp10;
    }
}

// The exact-enough decimal digits of |value| (value not 0) and the decimal
// exponent of the first one: 60 digits leave no false half at digit 19.
void decimal_digits(long double value, std::string& digits, int& exp10) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.59Le", std::fabs(value));
    digits.clear();
    const char* p = buf;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits.push_back(*p);
    exp10 = std::atoi(p + 1);
}

// Below 10^12 the 18-digit form is within 10^-6 of the value, so a value
// whose fraction is not that close to one half rounds the same from either.
bool fast_whole(long double value, std::string& out) {
    const long double a = std::fabs(value);
    if (a >= 1e12L) return false;
    const long double whole = std::floor(a);
    const long double frac = a - whole;
    if (std::fabs(frac - 0.5L) <= 1e-5L) return false;
    const auto n = static_cast<std::int64_t>(frac > 0.5L ? whole + 1 : whole);
    out = (value < 0 ? "-" : "") + std::to_string(n);
    return true;
}

}  // namespace

std::string format_fixed0(long double value) {
    if (value == 0.0L || std::isnan(value)) return "0";
    const std::string sign = value < 0 ? "-" : "";
    if (std::isinf(value)) return sign + "Inf";
    if (std::string fast; fast_whole(value, fast)) return fast;
    std::string digits;
    int exp10 = 0;
    decimal_digits(value, digits, exp10);
    round_digits(digits, exp10, kSignificant);
    if (exp10 < -1) return sign + "0";  // below 0.1 rounds to 0
    if (exp10 == -1) return sign + (digits[0] >= '5' ? "1" : "0");
    // exp10 >= 0: exp10 + 1 digits before the point.
    const auto whole = static_cast<std::size_t>(exp10) + 1;
    if (whole >= digits.size()) return sign + digits + std::string(whole - digits.size(), '0');
    std::string kept = digits;
    int dummy = exp10;
    round_digits(kept, dummy, whole);
    if (dummy != exp10) return sign + kept + std::string(1, '0');
    return sign + kept;
}

std::string format_integer(std::int64_t value) {
    return std::to_string(value);
}
