// The terminal key decoder over arbitrary bytes, with the Esc timeout firing
// at points the input picks: whatever comes in, only whole PC keys come out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/key_decoder.h"

namespace {

bool known_scan(std::uint8_t s) {
    return (s >= kScanF1 && s <= kScanF10) || s == kScanF11 || s == kScanF12 || s == kScanHome ||
           s == kScanUp || s == kScanPgUp || s == kScanLeft || s == kScanRight || s == kScanEnd ||
           s == kScanDown || s == kScanPgDn || s == kScanIns || s == kScanDel ||
           s == kScanShiftTab || s == kScanCtrl2;
}

// Plain keys are never LF, DEL or a lone 0; an extended key is 0 and a known scan code.
void check(const std::string& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto k = static_cast<std::uint8_t>(keys[i]);
        if (k == 0) {
            if (i + 1 >= keys.size() || !known_scan(static_cast<std::uint8_t>(keys[i + 1])))
                std::abort();
            ++i;
        } else if (k == 10 || k == 127) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned every = data[0];  // a timeout after every n-th byte (0: never)
    KeyDecoder decoder;
    KeyDecoder whole;
    std::string out, whole_out;
    for (std::size_t i = 1; i < size; ++i) {
        decoder.feed(data[i], out);
        whole.feed(data[i], whole_out);
        if (every != 0 && i % every == 0) decoder.timeout(out);
    }
    decoder.timeout(out);
    whole.timeout(whole_out);
    if (decoder.pending() || whole.pending()) std::abort();
    check(out);
    check(whole_out);
    return 0;
}
