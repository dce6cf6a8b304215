// The telnet input filter on arbitrary caller bytes, cut into pieces where
// the input says: it never crashes, data never grows beyond the input, and
// the pieces give what the whole gives.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lines/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t cut = data[0] % size;
    const std::uint8_t* in = data + 1;
    const std::size_t n = size - 1;

    TelnetFilter whole;
    std::string d1, r1;
    whole.initial_offers();
    whole.input(in, n, d1, r1);

    TelnetFilter parts;
    std::string d2, r2;
    parts.initial_offers();
    const std::size_t k = cut < n ? cut : n;
    parts.input(in, k, d2, r2);
    parts.input(in + k, n - k, d2, r2);

    if (d1 != d2 || r1 != r2) std::abort();
    if (d1.size() > n || r1.size() > 3 * n) std::abort();

    std::string out;
    TelnetFilter::escape_output(reinterpret_cast<const std::uint8_t*>(d1.data()), d1.size(), out);
    if (out.size() > 2 * d1.size()) std::abort();
    return 0;
}
