// The door's number formatting: integers, and fixed point rounded twice,
// halves away from zero, first to 18 significant digits and then to the
// decimals asked for.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "doorkit/door/door.h"

namespace {

constexpr std::size_t kSignificant = 18;
constexpr int kMaxDecimals = 30;

std::string pad_left(std::string s, int width) {
    if (width > 0 && static_cast<int>(s.size()) < width) {
        s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    }
    return s;
}

// Adds one to the digit string, carrying; true when the carry ran out of the
// front (the digits were all nines and are now all zeros).
bool increment_digits(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

// A decimal number as its significant digits and the power of ten of the
// first one: value = 0.d1d2d3... x 10^(point), so `point` digits stand
// before the decimal point.
struct Decimal {
    std::string digits;
    long point = 0;
};

// Every digit of a finite, non-zero magnitude. A binary fraction has a finite
// decimal expansion: each binary place below the point adds one decimal
// place, so printing that many digits leaves nothing for printf to round.
Decimal exact_decimal(long double magnitude) {
    int e2 = 0;
    (void)std::frexp(magnitude, &e2);  // magnitude < 2^e2, lowest bit 2^(e2 - 64)
    const int below_point = std::max(0, 64 - e2);
    const int above_point = e2 > 0 ? e2 * 30103 / 100000 + 1 : 1;  // >= digits before it
    const int precision = above_point + below_point;
    std::vector<char> text(static_cast<std::size_t>(precision) + 16);
    std::snprintf(text.data(), text.size(), "%.*Le", precision, magnitude);
    Decimal d;
    const char* p = text.data();
    for (; *p != 'e'; ++p) {
        if (*p != '.') d.digits += *p;
    }
    d.point = std::strtol(p + 1, nullptr, 10) + 1;
    return d;
}

// Keeps the digits standing before position `keep`, a half away from zero
// (the first digit dropped decides); a carry out of the front adds a digit.
void round_at(Decimal& d, long keep) {
    if (keep < 0) {  // below half a unit of the last place kept: zero
        d = {};
        return;
    }
    const auto k = static_cast<std::size_t>(keep);
    if (d.digits.size() <= k) return;
    const bool up = d.digits[k] >= '5';
    d.digits.resize(k);
    if (up && increment_digits(d.digits)) {
        d.digits.insert(0, 1, '1');
        ++d.point;
    }
}

// Below 10^12 the 18-digit form lies within 10^-6 of the value, so a value
// whose fraction is not that close to one half rounds to the same whole
// number from either; this spares the download loop the long expansion.
bool whole_digits_fast(long double magnitude, std::string& out) {
    if (magnitude >= 1e12L) return false;
    const long double whole = std::floor(magnitude);
    const long double fraction = magnitude - whole;  // exact
    if (std::fabs(fraction - 0.5L) <= 1e-5L) return false;
    out = std::to_string(static_cast<long long>(fraction > 0.5L ? whole + 1 : whole));
    return true;
}

// |value| x 10^decimals rounded to a whole number, as its digits.
std::string scaled_digits(long double magnitude, int decimals) {
    if (magnitude == 0.0L) return "0";
    if (std::string fast; decimals == 0 && whole_digits_fast(magnitude, fast)) return fast;
    Decimal d = exact_decimal(magnitude);
    round_at(d, static_cast<long>(kSignificant));
    round_at(d, d.point + decimals);
    // Past the digits kept only zeros stand, up to the last decimal.
    const long want = d.point + decimals;
    if (want > static_cast<long>(d.digits.size())) {
        d.digits.append(static_cast<std::size_t>(want) - d.digits.size(), '0');
    }
    return d.digits.empty() ? "0" : d.digits;
}

}  // namespace

std::string door_format_int(long long value, int width) {
    return pad_left(std::to_string(value), width);
}

std::string door_format_fixed(long double value, int width, int decimals) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    if (std::isnan(value)) return pad_left("NAN", width);
    const std::string sign = std::signbit(value) && value != 0.0L ? "-" : "";
    if (std::isinf(value)) return pad_left(sign + "INF", width);
    std::string digits = scaled_digits(std::fabs(value), decimals);
    const auto d = static_cast<std::size_t>(decimals);
    if (digits.size() <= d) digits.insert(0, d + 1 - digits.size(), '0');
    std::string text = sign + digits.substr(0, digits.size() - d);
    if (d > 0) text += "." + digits.substr(digits.size() - d);
    return pad_left(text, width);
}
