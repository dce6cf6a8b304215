#pragma once
// The six-byte real that holds the test size and the download progress.
// Byte 0 is the exponent biased by 129 (0 means the value 0); bytes 1 to 5
// hold the 39-bit fraction, least significant byte first, with the sign in
// the top bit of byte 5. Arithmetic happens in extended precision (long
// double); storing a result rounds it to the nearest Real6.

#include <array>
#include <cstdint>

struct Real6 {
    std::array<std::uint8_t, 6> bytes{};
};

// The value of a Real6, exactly.
long double real6_value(const Real6& r);

// Stores x rounded to the nearest Real6 (a half away from zero); a value too
// small for the format becomes 0. Returns false, leaving r unchanged, when x
// is too large for the format or not a number.
bool real6_store(Real6& r, long double x);

// x rounded as a store would round it; 0 when too small. Only for values the
// format can hold (see real6_store).
long double real6_round(long double x);

// The largest value a Real6 holds.
long double real6_max();
