#pragma once
// A length byte followed by N character bytes, as the game's records and the
// door kit's state hold texts. Bytes past the length keep whatever was there,
// so a record read and written again is unchanged byte for byte.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

template <std::size_t N>
struct CountedString {
    static_assert(N >= 1 && N <= 255, "a counted string holds 1 to 255 characters");
    static constexpr std::size_t capacity = N;
    static constexpr std::size_t stored_size = N + 1;

    std::array<std::uint8_t, N + 1> bytes{};  // bytes[0] is the length

    CountedString() = default;
    CountedString(std::string_view s) { assign(s); }  // NOLINT: texts convert freely

    // The length byte as stored; a length above N is treated as N.
    std::size_t size() const { return std::min<std::size_t>(bytes[0], N); }
    bool empty() const { return size() == 0; }

    std::string_view view() const {
        return {reinterpret_cast<const char*>(bytes.data() + 1), size()};
    }
    std::string str() const { return std::string(view()); }
    operator std::string() const { return str(); }  // NOLINT

    // Stores s cut to N characters; bytes past the new length stay as they were.
    void assign(std::string_view s) {
        const std::size_t n = std::min(s.size(), N);
        std::copy_n(s.data(), n, reinterpret_cast<char*>(bytes.data() + 1));
        bytes[0] = static_cast<std::uint8_t>(n);
    }
    CountedString& operator=(std::string_view s) {
        assign(s);
        return *this;
    }

    // Appends what fits.
    void append(std::string_view s) {
        std::string joined = str();
        joined.append(s);
        assign(joined);
    }
    void push_back(char c) { append(std::string_view(&c, 1)); }

    char operator[](std::size_t i) const { return static_cast<char>(bytes[i + 1]); }

    // Record image: exactly N + 1 bytes.
    void load(std::span<const std::uint8_t, N + 1> from) { std::ranges::copy(from, bytes.begin()); }
    void store(std::span<std::uint8_t, N + 1> to) const { std::ranges::copy(bytes, to.begin()); }

    friend bool operator==(const CountedString& a, std::string_view b) { return a.view() == b; }
};
