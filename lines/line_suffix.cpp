// Reading the ",raw", ",telnet", ",cp437", ",utf8" and ",detect" suffixes of
// a line's value.

#include "lines/line_suffix.h"

namespace {

enum class Kind : unsigned char { kRaw, kTelnet, kCharset };

struct Suffix {
    std::string_view name;
    Kind kind;
    // Applied only for kCharset rows; the framing rows' value here is never read.
    LineCharset charset;
};

constexpr Suffix kSuffixes[] = {
    {"raw", Kind::kRaw, LineCharset::kCp437},
    {"telnet", Kind::kTelnet, LineCharset::kCp437},
    {"cp437", Kind::kCharset, LineCharset::kCp437},
    {"utf8", Kind::kCharset, LineCharset::kUtf8},
    {"detect", Kind::kCharset, LineCharset::kDetect},
};

const Suffix* find_suffix(std::string_view word) {
    for (const Suffix& s : kSuffixes)
        if (s.name == word) return &s;
    return nullptr;
}

// A framing suffix (",raw", ",telnet") seen once: false, with the reason,
// the second time.
bool take_flag(bool& flag, std::string_view name, std::string& error) {
    if (flag) {
        error = "suffix ,";
        error.append(name).append(" given twice");
        return false;
    }
    flag = true;
    return true;
}

}  // namespace

// Call with fresh suffixes: a flag already true on entry counts as given. On failure, value and
// suffixes keep whatever was taken before the error.
bool line_take_suffixes(std::string_view& value, LineSuffixes& suffixes, std::string& error) {
    // The default charset is also a valid choice, so suffixes.charset alone cannot show whether
    // one was given.
    std::string_view seen_charset;
    for (;;) {
        // Works from the right: "x,raw,utf8" loses ",utf8", then ",raw", leaving "x". An unknown
        // or empty last word stops the loop, so "x,raw,foo" stays whole.
        const auto comma = value.rfind(',');
        if (comma == std::string_view::npos) break;
        const Suffix* s = find_suffix(value.substr(comma + 1));
        if (!s) break;
        if (s->kind == Kind::kRaw) {
            if (!take_flag(suffixes.raw, s->name, error)) return false;
        } else if (s->kind == Kind::kTelnet) {
            if (!take_flag(suffixes.telnet, s->name, error)) return false;
        } else {
            if (!seen_charset.empty()) {
                // The suffix found now stands left of the earlier one, so the message names both
                // in written order.
                error = "two character sets given: \"," + std::string(s->name) + "\" and \"," +
                        std::string(seen_charset) + "\"";
                return false;
            }
            seen_charset = s->name;
            suffixes.charset = s->charset;
        }
        value = value.substr(0, comma);
    }
    // Checked after the loop, so either order is caught.
    if (suffixes.raw && suffixes.telnet) {
        error = "a line cannot be both ,raw and ,telnet";
        return false;
    }
    return true;
}
