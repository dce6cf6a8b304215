#pragma once
// Generated game records for the tools' tests: every byte the tools do not
// own is filled with a pattern, so that a changed byte anywhere shows.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/group_convert.h"
#include "tools/player_delete.h"

using Bytes = std::vector<std::uint8_t>;

// A generated record as the fixed-size view the tools take; r holds exactly N bytes.
template <std::size_t N>
std::span<const std::uint8_t, N> fixed_view(const Bytes& r) {
    return std::span<const std::uint8_t, N>(r.data(), r.size());
}
template <std::size_t N>
std::span<std::uint8_t, N> fixed_view(Bytes& r) {
    return std::span<std::uint8_t, N>(r.data(), r.size());
}

// The name's characters from position 1; the positions after it keep the
// pattern, as a game record's stale bytes would.
inline Bytes player_record(std::string_view name, int match_length, std::uint8_t seed = 1) {
    Bytes r(kPlayerRecordSize);
    for (std::size_t i = 0; i < r.size(); ++i) {
        r[i] = static_cast<std::uint8_t>((i * 31 + seed * 17) % 251 + 1);
        if (r[i] == ' ') r[i] = '!';  // so that a blanked name position always shows
    }
    r[61] = static_cast<std::uint8_t>(name.size());
    for (std::size_t i = 0; i < kPlayerNameWidth; ++i) {
        if (i < name.size()) r[kPlayerNameOffset + i] = static_cast<std::uint8_t>(name[i]);
    }
    r[kPlayerDeletedOffset] = 0;
    const auto ml = static_cast<std::uint16_t>(match_length);
    r[kPlayerMatchLengthOffset] = static_cast<std::uint8_t>(ml & 0xff);
    r[kPlayerMatchLengthOffset + 1] = static_cast<std::uint8_t>(ml >> 8);
    return r;
}

inline Bytes old_group_record(std::uint32_t real_bits, std::uint8_t seed = 1) {
    Bytes r(kOldGroupRecordSize);
    for (std::size_t i = 0; i < r.size(); ++i) {
        r[i] = static_cast<std::uint8_t>((i * 13 + seed * 29) % 256);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        r[kGroupRealOffset + i] = static_cast<std::uint8_t>(real_bits >> (8 * i));
    }
    return r;
}

inline std::string as_string(const std::vector<Bytes>& records) {
    std::string s;
    for (const Bytes& r : records) s.append(r.begin(), r.end());
    return s;
}
