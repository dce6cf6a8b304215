// Reading the ",raw", ",cp437", ",utf8" and ",detect" suffixes of a line's
// value.

#include "platform/line_suffix.h"

namespace {

enum class Kind : unsigned char { kRaw, kCharset };

struct Suffix {
    std::string_view name;
    Kind kind;
    LineCharset charset;
};

// The charset in the raw row is only a filler, since it is read for kCharset rows alone.
constexpr Suffix kSuffixes[] = {
    {"raw", Kind::kRaw, LineCharset::kCp437},
    {"cp437", Kind::kCharset, LineCharset::kCp437},
    {"utf8", Kind::kCharset, LineCharset::kUtf8},
    {"detect", Kind::kCharset, LineCharset::kDetect},
};

const Suffix* find_suffix(std::string_view word) {
    for (const Suffix& s : kSuffixes)
        if (s.name == word) return &s;
    return nullptr;
}

}  // namespace

// Peels known suffixes off the right end, so "fd:5,raw,utf8" gives up utf8, then raw, and leaves
// "fd:5". On false, value and suffixes may already be partly changed.
bool line_take_suffixes(std::string_view& value, LineSuffixes& suffixes, std::string& error) {
    bool seen_raw = false;
    std::string_view seen_charset;
    for (;;) {
        const auto comma = value.rfind(',');
        if (comma == std::string_view::npos) return true;
        const Suffix* s = find_suffix(value.substr(comma + 1));
        // An unknown word is no error here: it stays in value with everything before it, as does a
        // trailing comma, whose empty word matches no row.
        if (!s) return true;
        if (s->kind == Kind::kRaw) {
            if (seen_raw) {
                error = "the suffix \",raw\" is given twice";
                return false;
            }
            seen_raw = suffixes.raw = true;
        } else {
            // The same set given twice is refused too.
            if (!seen_charset.empty()) {
                // Reading runs right to left, so s stands before seen_charset in the value and is
                // named first.
                error = "two character sets given: \"," + std::string(s->name) + "\" and \"," +
                        std::string(seen_charset) + "\"";
                return false;
            }
            seen_charset = s->name;
            suffixes.charset = s->charset;
        }
        value = value.substr(0, comma);
    }
}
