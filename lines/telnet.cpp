// The telnet filter of a TCP line: data out of the caller's bytes, and the
// negotiation replies.

#include "lines/telnet.h"

namespace {

// The options this end agrees to perform itself.
bool we_accept(std::uint8_t opt) {
    return opt == kTelnetOptBinary || opt == kTelnetOptEcho || opt == kTelnetOptSga;
}

// The options the caller may perform; an echoing caller would show every key
// twice, since the door echoes what it wants shown.
bool he_may(std::uint8_t opt) {
    return opt == kTelnetOptBinary || opt == kTelnetOptSga;
}

void put_command(std::string& out, std::uint8_t verb, std::uint8_t opt) {
    out.push_back(static_cast<char>(kTelnetIac));
    out.push_back(static_cast<char>(verb));
    out.push_back(static_cast<char>(opt));
}

}  // namespace

std::string TelnetFilter::initial_offers() {
    std::string out;
    auto ask = [&](std::array<Side, 256>& side, std::uint8_t verb, std::uint8_t opt) {
        if (side[opt].enabled || side[opt].pending) return;
        side[opt].pending = true;
        put_command(out, verb, opt);
    };
    ask(us_, kTelnetWill, kTelnetOptBinary);
    ask(him_, kTelnetDo, kTelnetOptBinary);
    ask(us_, kTelnetWill, kTelnetOptEcho);
    ask(us_, kTelnetWill, kTelnetOptSga);
    ask(him_, kTelnetDo, kTelnetOptSga);
    return out;
}

// One side of one option after the peer's WILL/DO (on) or WONT/DONT (off):
// an answer goes out only when the state changes and we did not ask for it.
void TelnetFilter::negotiate(std::uint8_t verb, std::uint8_t opt, std::string& replies) {
    const bool about_us = verb == kTelnetDo || verb == kTelnetDont;
    const bool on = verb == kTelnetWill || verb == kTelnetDo;
    Side& side = about_us ? us_[opt] : him_[opt];
    const bool acceptable = about_us ? we_accept(opt) : he_may(opt);
    const std::uint8_t yes = about_us ? kTelnetWill : kTelnetDo;
    const std::uint8_t no = about_us ? kTelnetWont : kTelnetDont;
    const bool was_pending = side.pending;
    side.pending = false;
    if (on) {
        if (side.enabled) return;
        if (!acceptable) {
            if (!was_pending && !side.refused) put_command(replies, no, opt);
            side.refused = true;
            return;
        }
        side.enabled = true;
        if (!was_pending) put_command(replies, yes, opt);
        return;
    }
    if (!side.enabled) return;
    side.enabled = false;
    put_command(replies, no, opt);
}

// CR LF and CR NUL from the caller are one CR.
void TelnetFilter::data_byte(std::uint8_t b, std::string& data) {
    if (after_cr_) {
        after_cr_ = false;
        if (b == '\n' || b == 0) return;
    }
    data.push_back(static_cast<char>(b));
    if (b == '\r') after_cr_ = true;
}

void TelnetFilter::input(const std::uint8_t* in, std::size_t n, std::string& data,
                         std::string& replies) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = in[i];
        switch (state_) {
            case State::kData:
                if (b == kTelnetIac)
                    state_ = State::kIac;
                else
                    data_byte(b, data);
                break;
            case State::kIac:
                if (b == kTelnetIac) {
                    data_byte(b, data);
                    state_ = State::kData;
                } else if (b >= kTelnetWill) {
                    verb_ = b;
                    state_ = State::kOption;
                } else if (b == kTelnetSb) {
                    state_ = State::kSb;
                } else {
                    state_ = State::kData;  // NOP, GA, AYT, ... carry nothing
                }
                break;
            case State::kOption:
                negotiate(verb_, b, replies);
                state_ = State::kData;
                break;
            case State::kSb:
                if (b == kTelnetIac) state_ = State::kSbIac;
                break;
            case State::kSbIac:
                state_ = b == kTelnetSe ? State::kData : State::kSb;
                break;
        }
    }
}

void TelnetFilter::escape_output(const std::uint8_t* in, std::size_t n, std::string& out) {
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(static_cast<char>(in[i]));
        if (in[i] == kTelnetIac) out.push_back(static_cast<char>(kTelnetIac));
    }
}
