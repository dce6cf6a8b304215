#pragma once
// The telnet framing of a TCP line, as a pure filter: caller's bytes in,
// data and negotiation replies out; the line does the I/O around it.
//
// Input: IAC IAC gives one FFh, other commands and subnegotiations are
// removed, CR LF and CR NUL become CR. Output: FFh is doubled.
// Negotiation: the line agrees to binary, echo (by us) and suppress-go-ahead,
// refuses every other option (once: a repeated request is not answered
// again), and never answers a request that would not change an option's
// state, so two ends can never loop.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::uint8_t kTelnetIac = 0xFF;
inline constexpr std::uint8_t kTelnetDont = 0xFE;
inline constexpr std::uint8_t kTelnetDo = 0xFD;
inline constexpr std::uint8_t kTelnetWont = 0xFC;
inline constexpr std::uint8_t kTelnetWill = 0xFB;
inline constexpr std::uint8_t kTelnetSb = 0xFA;
inline constexpr std::uint8_t kTelnetSe = 0xF0;
inline constexpr std::uint8_t kTelnetOptBinary = 0;
inline constexpr std::uint8_t kTelnetOptEcho = 1;
inline constexpr std::uint8_t kTelnetOptSga = 3;

class TelnetFilter {
  public:
    // The negotiation this end starts on a listen: or connect: line: WILL
    // and DO binary, WILL echo, WILL and DO suppress-go-ahead.
    std::string initial_offers();

    // Filters received bytes: data goes to data, replies to replies.
    void input(const std::uint8_t* in, std::size_t n, std::string& data, std::string& replies);

    // Appends bytes for the wire, FFh doubled.
    static void escape_output(const std::uint8_t* in, std::size_t n, std::string& out);

    // Whether an option is on for this end ("us") or the caller ("him").
    bool us_enabled(std::uint8_t opt) const { return us_[opt].enabled; }
    bool him_enabled(std::uint8_t opt) const { return him_[opt].enabled; }

  private:
    enum class State : std::uint8_t { kData, kIac, kOption, kSb, kSbIac };
    struct Side {
        bool enabled = false;
        bool pending = false;  // we asked and wait for the answer
        bool refused = false;  // refused once; asking again gets no answer
    };

    void negotiate(std::uint8_t verb, std::uint8_t opt, std::string& replies);
    void data_byte(std::uint8_t b, std::string& data);

    State state_ = State::kData;
    std::uint8_t verb_ = 0;
    bool after_cr_ = false;
    std::array<Side, 256> us_{};
    std::array<Side, 256> him_{};
};
