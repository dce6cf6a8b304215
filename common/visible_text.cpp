/*
 * Builds the caret form one byte at a time by flipping bit 40h: 1Bh gives 5Bh '[', 7Fh gives 3Fh
 * '?'.
 */
#include "common/visible_text.h"

std::string visible_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            out.push_back('^');
            out.push_back(static_cast<char>(c ^ 0x40));
        } else {
            out.push_back(ch);
        }
    }
    return out;
}
