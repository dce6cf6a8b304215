#pragma once
// ascii_upper: the one upper-casing of the tree. Only a to z change; every
// other byte, the code page's accented letters included, stays as it is, so
// names compare and store the same whatever the host's locale.

#include <cstdint>
#include <string>
#include <string_view>

constexpr char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr std::uint8_t ascii_upper(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

inline std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_upper(c);
    return out;
}
