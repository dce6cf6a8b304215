// The telnet filter: a table of inputs, any split of them, negotiation limits.

#include "lines/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes ints so a list can mix character literals with values above 7Fh without a narrowing error.
// Each int is cut to one byte, and a 0 stays in the string, where a plain literal would end at it.
std::string bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s.push_back(static_cast<char>(b));
    return s;
}

// What an input gave: the bytes for the program and, kept apart, the negotiation bytes to send
// back to the caller.
struct Result {
    std::string data;
    std::string replies;
};

// The filter comes by reference, so its option and parsing state carries over from call to call,
// while the Result starts empty and holds what this piece alone produced.
Result feed(TelnetFilter& f, const std::string& in) {
    Result r;
    f.input(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), r.data, r.replies);
    return r;
}

// Every way of cutting the input in two must give the same result as one piece.
Result feed_split(const std::string& in, std::size_t cut) {
    // One filter takes both pieces, so a command cut in the middle must be finished from the state
    // kept between the calls: IAC DO ECHO cut at 2 leaves the option byte alone in the second
    // piece.
    TelnetFilter f;
    Result a = feed(f, in.substr(0, cut));
    Result b = feed(f, in.substr(cut));
    return {a.data + b.data, a.replies + b.replies};
}

constexpr int IAC = 0xFF, DONT = 0xFE, DO = 0xFD, WONT = 0xFC, WILL = 0xFB, SB = 0xFA, SE = 0xF0,
              NOP = 0xF1, GA = 0xF9, AYT = 0xF6;
// Option numbers: the byte after WILL, WONT, DO, DONT or SB.
constexpr int BIN = 0, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;

struct Case {
    const char* name;
    std::string in;
    std::string data;
    std::string replies;
};

// Three tests run this table: whole, cut in two and byte by byte. A row must therefore hold for a
// new filter that has made no offers. In "CR CR LF" the first CR is followed by another CR and
// stays, and the second takes the LF with it, which leaves two CRs.
const Case kCases[] = {
    {"plain text", "hello", "hello", ""},
    {"IAC IAC is one FFh", bytes({'a', IAC, IAC, 'b'}), bytes({'a', 0xFF, 'b'}), ""},
    {"commands carry nothing", bytes({'a', IAC, NOP, IAC, GA, IAC, AYT, 'b'}), "ab", ""},
    {"subnegotiation removed", bytes({'x', IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE, 'y'}), "xy", ""},
    {"IAC IAC inside subnegotiation stays inside",
     bytes({IAC, SB, TTYPE, IAC, IAC, 'q', IAC, SE, 'z'}), "z", ""},
    {"CR LF is CR", "a\r\nb", "a\rb", ""},
    {"CR NUL is CR", bytes({'a', '\r', 0, 'b'}), "a\rb", ""},
    {"lone CR kept", "a\rb", "a\rb", ""},
    {"CR CR LF", "\r\r\n", "\r\r", ""},
    {"LF alone kept", "a\nb", "a\nb", ""},
    {"DO echo agreed", bytes({IAC, DO, ECHO}), "", bytes({IAC, WILL, ECHO})},
    {"DO binary agreed", bytes({IAC, DO, BIN}), "", bytes({IAC, WILL, BIN})},
    {"WILL SGA agreed", bytes({IAC, WILL, SGA}), "", bytes({IAC, DO, SGA})},
    {"WILL binary agreed", bytes({IAC, WILL, BIN}), "", bytes({IAC, DO, BIN})},
    {"caller echo refused", bytes({IAC, WILL, ECHO}), "", bytes({IAC, DONT, ECHO})},
    {"DO other refused", bytes({IAC, DO, TTYPE}), "", bytes({IAC, WONT, TTYPE})},
    {"WILL other refused", bytes({IAC, WILL, NAWS}), "", bytes({IAC, DONT, NAWS})},
    {"repeated DO echo answered once", bytes({IAC, DO, ECHO, IAC, DO, ECHO}), "",
     bytes({IAC, WILL, ECHO})},
    {"refusal given once", bytes({IAC, DO, TTYPE, IAC, DO, TTYPE}), "", bytes({IAC, WONT, TTYPE})},
    {"DONT for an option off is not answered", bytes({IAC, DONT, ECHO, IAC, WONT, SGA}), "", ""},
    {"DONT after DO turns it off once", bytes({IAC, DO, ECHO, IAC, DONT, ECHO, IAC, DONT, ECHO}),
     "", bytes({IAC, WILL, ECHO, IAC, WONT, ECHO})},
    {"data around negotiation", bytes({'1', IAC, DO, SGA, '2'}), "12", bytes({IAC, WILL, SGA})},
};

TEST(TelnetFilter, InputTable) {
    for (const Case& c : kCases) {
        // A new filter for each row, because remembered options change the answers: after one
        // row's DO ECHO, the next DO ECHO would get no reply.
        TelnetFilter f;
        const Result r = feed(f, c.in);
        EXPECT_EQ(r.data, c.data) << c.name;
        EXPECT_EQ(r.replies, c.replies) << c.name;
    }
}

TEST(TelnetFilter, SplitAtEveryByteGivesTheSameResult) {
    for (const Case& c : kCases) {
        // The end is included, so a three-byte input is cut at 0, 1, 2 and 3; at 0 and 3 one of
        // the pieces is empty and must change nothing.
        for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
            const Result r = feed_split(c.in, cut);
            EXPECT_EQ(r.data, c.data) << c.name << " cut at " << cut;
            EXPECT_EQ(r.replies, c.replies) << c.name << " cut at " << cut;
        }
    }
}

TEST(TelnetFilter, ByteByByteGivesTheSameResult) {
    for (const Case& c : kCases) {
        TelnetFilter f;
        Result all;
        // Here every boundary falls at once, which a single cut can't show: in IAC DO ECHO the
        // filter has to wait twice, after IAC and again after DO.
        for (char ch : c.in) {
            const Result r = feed(f, std::string(1, ch));
            all.data += r.data;
            all.replies += r.replies;
        }
        EXPECT_EQ(all.data, c.data) << c.name;
        EXPECT_EQ(all.replies, c.replies) << c.name;
    }
}

TEST(TelnetFilter, OffersThenAcknowledgementsGetNoAnswer) {
    TelnetFilter f;
    EXPECT_EQ(f.initial_offers(),
              bytes({IAC, WILL, BIN, IAC, DO, BIN, IAC, WILL, ECHO, IAC, WILL, SGA, IAC, DO, SGA}));
    // The caller's DO answers our WILL, and its WILL answers our DO. The options must come on
    // without a reply, since answering an acknowledgement could keep two ends talking for ever.
    const Result r =
        feed(f, bytes({IAC, DO, BIN, IAC, WILL, BIN, IAC, DO, ECHO, IAC, DO, SGA, IAC, WILL, SGA}));
    EXPECT_EQ(r.replies, "");
    EXPECT_TRUE(f.us_enabled(BIN));
    EXPECT_TRUE(f.him_enabled(BIN));
    EXPECT_TRUE(f.us_enabled(ECHO));
    EXPECT_TRUE(f.us_enabled(SGA));
    EXPECT_TRUE(f.him_enabled(SGA));
    EXPECT_EQ(f.initial_offers(), "");  // nothing is offered twice
}

TEST(TelnetFilter, RefusedOfferIsNotAnswered) {
    TelnetFilter f;
    // The offers are made for their effect on the state: the WONT and DONT below then answer open
    // requests, not options that were off all along.
    f.initial_offers();
    const Result r = feed(f, bytes({IAC, WONT, BIN, IAC, DONT, ECHO}));
    EXPECT_EQ(r.replies, "");
    EXPECT_FALSE(f.him_enabled(BIN));
    EXPECT_FALSE(f.us_enabled(ECHO));
}

// Two filters wired to each other, both offering, settle after one exchange.
TEST(TelnetFilter, TwoEndsNeverLoop) {
    TelnetFilter a, b;
    std::string to_b = a.initial_offers();
    std::string to_a = b.initial_offers();
    int rounds = 0;
    // The limit of 10 turns an endless exchange into a failed test instead of a hang. In round 1
    // each side takes the other's offers and refuses its echo with DONT ECHO; in round 2 that
    // refusal gets no answer, so both strings are empty after two rounds.
    while ((!to_a.empty() || !to_b.empty()) && rounds < 10) {
        Result ra = feed(a, to_a);
        Result rb = feed(b, to_b);
        // Both sides are fed before either string is replaced, so the replies of one round are not
        // seen until the next.
        to_b = ra.replies;
        to_a = rb.replies;
        ++rounds;
    }
    EXPECT_LT(rounds, 4);
    EXPECT_TRUE(a.us_enabled(kTelnetOptBinary));
    EXPECT_TRUE(a.him_enabled(kTelnetOptSga));
    EXPECT_FALSE(a.us_enabled(ECHO));  // each refuses the other's echo
}

TEST(TelnetFilter, NegotiationStormGivesBoundedReplies) {
    std::string storm;
    for (int i = 0; i < 5000; ++i) {
        const int verbs[] = {WILL, WONT, DO, DONT};
        // As 256 is a multiple of 4, an option number meets the same verb each time it comes
        // round: 0 gets WILL, 1 WONT, 2 DO, 3 DONT, 4 WILL again. The repeats are what must go
        // unanswered.
        storm += bytes({IAC, verbs[i % 4], i % 256});
    }
    TelnetFilter f;
    const Result r = feed(f, storm);
    EXPECT_EQ(r.data, "");
    // Each option side changes state a bounded number of times.
    EXPECT_LT(r.replies.size(), storm.size());
}

TEST(TelnetFilter, UnendedSubnegotiationSwallowsButRecovers) {
    TelnetFilter f;
    std::string in = bytes({IAC, SB, TTYPE});
    in += std::string(100000, 'x');
    // The subnegotiation is still open when this call returns, so the IAC SE that ends it comes in
    // a later call and the text after it is data again.
    EXPECT_EQ(feed(f, in).data, "");
    EXPECT_EQ(feed(f, bytes({IAC, SE, 'o', 'k'})).data, "ok");
}

TEST(TelnetFilter, OutputDoublesFFh) {
    // Just the two FFh bytes are doubled, so five bytes become seven. CR and NUL go out as they
    // are, although the input side folds CR NUL into CR.
    const std::string in = bytes({'a', 0xFF, 0xFF, '\r', 0});
    std::string out;
    TelnetFilter::escape_output(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), out);
    EXPECT_EQ(out, bytes({'a', 0xFF, 0xFF, 0xFF, 0xFF, '\r', 0}));
}

}  // namespace
