// Real6 storage, reading and rounding.

#include "speedprobe/real6.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "common/little_endian.h"

static_assert(std::numeric_limits<long double>::digits >= 64,
              "the download arithmetic needs an extended (64-bit mantissa) long double");

namespace {

constexpr int kBias = 129;
constexpr int kFractionBits = 39;
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kFractionBits;

// A value split into sign, biased exponent and the 40-bit mantissa with its
// leading one; the exponent may be out of the byte's range.
struct Split {
    bool negative = false;
    int exponent = 0;
    std::uint64_t mantissa = 0;
};

// Rounds |x| to 40 significant bits, a half away from zero.
Split split_rounded(long double x) {
    Split s;
    s.negative = std::signbit(x);
    int e = 0;
    const long double m = std::frexp(std::fabs(x), &e);  // m in [0.5, 1)
    // m * 2^64 is an integer: the long double mantissa has at most 64 bits.
    const auto wide = static_cast<std::uint64_t>(std::ldexp(m, 64));
    constexpr int kDrop = 64 - (kFractionBits + 1);
    std::uint64_t mant = (wide >> kDrop) + ((wide >> (kDrop - 1)) & 1U);
    if (mant == (kHiddenBit << 1)) {
        mant = kHiddenBit;
        ++e;
    }
    s.mantissa = mant;
    s.exponent = e - 1 + kBias;  // value = 2^(e-1) * (mant / 2^39)
    return s;
}

}  // namespace

long double real6_value(const Real6& r) {
    if (r.bytes[0] == 0) return 0.0L;
    std::uint64_t fraction = 0;
    for (int i = 5; i >= 1; --i) fraction = (fraction << 8) | r.bytes[static_cast<unsigned>(i)];
    const bool negative = (fraction >> kFractionBits) & 1U;
    fraction &= kHiddenBit - 1;
    const long double v = std::ldexp(static_cast<long double>(fraction | kHiddenBit),
                                     r.bytes[0] - kBias - kFractionBits);
    return negative ? -v : v;
}

bool real6_store(Real6& r, long double x) {
    if (std::isnan(x) || std::isinf(x)) return false;
    if (x == 0.0L) {
        r.bytes = {};
        return true;
    }
    const Split s = split_rounded(x);
    if (s.exponent > 255) return false;
    if (s.exponent < 1) {
        r.bytes = {};
        return true;
    }
    std::uint64_t fraction = s.mantissa & (kHiddenBit - 1);
    if (s.negative) fraction |= kHiddenBit;
    r.bytes[0] = static_cast<std::uint8_t>(s.exponent);
    for (unsigned i = 1; i <= 5; ++i) {
        r.bytes[i] = static_cast<std::uint8_t>(fraction & 0xFFU);
        fraction >>= 8;
    }
    return true;
}

// The x87 extended format: a 64-bit mantissa with its leading one, then 15
// exponent bits biased by 16383 and the sign.
static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "real6_round works on the x87 extended format");

// The download loop rounds every step, so this works on the bits directly
// instead of going through the six bytes.
long double real6_round(long double x) {
    std::array<std::uint8_t, sizeof(long double)> raw{};
    std::memcpy(raw.data(), &x, sizeof x);
    std::uint64_t mant = 0;
    std::memcpy(&mant, raw.data(), 8);
    const unsigned top = le16(std::span(raw).subspan<8, 2>());
    const int exponent = static_cast<int>(top & 0x7FFFU) - 16383 + kBias;
    if ((top & 0x7FFFU) == 0x7FFFU || exponent > 255) return x;  // not storable: unchanged
    if ((top & 0x7FFFU) == 0 || exponent < 0) return std::signbit(x) ? -0.0L : 0.0L;
    constexpr int kDrop = 64 - (kFractionBits + 1);
    const std::uint64_t half = std::uint64_t{1} << (kDrop - 1);
    const std::uint64_t keep_mask = ~((std::uint64_t{1} << kDrop) - 1);
    std::uint64_t rounded = mant + half;
    int e = exponent;
    if (rounded < mant) {  // carried out of the top: the next power of two
        rounded = std::uint64_t{1} << 63;
        ++e;
    }
    if (e > 255) return x;
    if (e < 1) return std::signbit(x) ? -0.0L : 0.0L;
    rounded &= keep_mask;
    std::memcpy(raw.data(), &rounded, 8);
    const unsigned new_top = (top & 0x8000U) | static_cast<unsigned>(e - kBias + 16383);
    put_le16(std::span(raw).subspan<8, 2>(), static_cast<std::uint16_t>(new_top));
    long double out = 0;
    std::memcpy(&out, raw.data(), sizeof out);
    return out;
}

long double real6_max() {
    Real6 r;
    r.bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    return real6_value(r);
}
