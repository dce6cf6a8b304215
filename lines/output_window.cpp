// The output window's tables of what each byte puts on the wire.

#include "lines/output_window.h"

#include <string_view>

#include "console/cp437.h"
#include "lines/telnet.h"

namespace {

WindowCodes make_codes(WindowKind kind) {
    WindowCodes codes{};
    for (std::size_t b = 0; b < codes.size(); ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        WindowCode& code = codes[b];
        if (kind == WindowKind::kUtf8 && byte >= 0x80) {
            const std::string_view glyph = cp437_utf8(byte);
            // The glyph must fit the three bytes of a code. For example, 80h is C3h 87h in UTF-8,
            // giving len 2.
            for (std::size_t i = 0; i < glyph.size(); ++i)
                code.bytes[i] = static_cast<std::uint8_t>(glyph[i]);
            code.len = static_cast<std::uint8_t>(glyph.size());
        } else {
            code.bytes[0] = byte;
            code.len = 1;
        }
    }
    // Overrides the length 1 set in the loop; with 0, put_coded returns false before it moves the
    // window.
    if (kind == WindowKind::kTelnet) codes[kTelnetIac].len = 0;
    if (kind == WindowKind::kUtf8) codes[0x1B].len = 0;
    return codes;
}

}  // namespace

// Keep the order of WindowKind's enumerators, since open() casts the kind to an index here.
const std::array<WindowCodes, 3> kWindowCodes = {
    make_codes(WindowKind::kPlain),
    make_codes(WindowKind::kTelnet),
    make_codes(WindowKind::kUtf8),
};
