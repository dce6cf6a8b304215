#pragma once
// How the speed test writes numbers to the screen: reals as fixed point
// without decimals, integers as plain signed decimals, both without blanks.

#include <cstdint>
#include <string>

// The value rounded to a whole number from its 18-significant-digit decimal
// form (each rounding a half away from zero), "-" in front when negative.
std::string format_fixed0(long double value);

// Plain signed decimal.
std::string format_integer(std::int64_t value);
