// The key decoder: terminal byte sequences to PC keys, whole and split.

#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

std::string ext(int scan) {
    // An extended key is two bytes, a NUL and then the scan code. The count constructor is needed
    // because the literal "\0" converted to a string would come out empty.
    return std::string(1, '\0') + static_cast<char>(scan);
}

// Each call starts a new decoder, so no case inherits a half-read sequence from the one before.
std::string decode(const std::string& bytes, bool end_with_timeout = true) {
    KeyDecoder d;
    std::string out;
    for (char c : bytes) d.feed(static_cast<std::uint8_t>(c), out);
    // Plays the pause after the last byte; without it a lone ESC would stay pending and never
    // reach the output.
    if (end_with_timeout && d.pending()) d.timeout(out);
    return out;
}

struct KeyCase {
    const char* bytes;
    std::string keys;
};

TEST(KeyDecoder, SequencesToScanCodes) {
    // Terminals spell one key in several ways: ESC O P, ESC [ 11 ~ and ESC [ [ A must all give 59,
    // F1. A modifier parameter is dropped, so ESC [ 1 ; 5 A is the plain up arrow, 72. F11 does
    // not follow on from F10 at 68 but is 133.
    const std::vector<KeyCase> cases = {
        {"\x1bOP", ext(59)},    {"\x1bOQ", ext(60)},    {"\x1bOR", ext(61)},
        {"\x1bOS", ext(62)},    {"\x1b[11~", ext(59)},  {"\x1b[12~", ext(60)},
        {"\x1b[13~", ext(61)},  {"\x1b[14~", ext(62)},  {"\x1b[15~", ext(63)},
        {"\x1b[17~", ext(64)},  {"\x1b[18~", ext(65)},  {"\x1b[19~", ext(66)},
        {"\x1b[20~", ext(67)},  {"\x1b[21~", ext(68)},  {"\x1b[23~", ext(133)},
        {"\x1b[24~", ext(134)}, {"\x1b[[A", ext(59)},   {"\x1b[[E", ext(63)},
        {"\x1b[A", ext(72)},    {"\x1b[B", ext(80)},    {"\x1b[C", ext(77)},
        {"\x1b[D", ext(75)},    {"\x1bOA", ext(72)},    {"\x1bOD", ext(75)},
        {"\x1b[H", ext(71)},    {"\x1b[F", ext(79)},    {"\x1bOH", ext(71)},
        {"\x1bOF", ext(79)},    {"\x1b[1~", ext(71)},   {"\x1b[4~", ext(79)},
        {"\x1b[7~", ext(71)},   {"\x1b[8~", ext(79)},   {"\x1b[2~", ext(82)},
        {"\x1b[3~", ext(83)},   {"\x1b[5~", ext(73)},   {"\x1b[6~", ext(81)},
        {"\x1b[1;5A", ext(72)}, {"\x1b[1;2P", ext(59)}, {"\x1b[Z", ext(15)},
        {"\x1b[3;5~", ext(83)},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(decode(c.bytes), c.keys);
    }
}

TEST(KeyDecoder, PlainBytes) {
    // CR LF is one Enter but CR CR is two, so the decoder has to remember a CR. The literal "\xc3"
    // "a" is split because a is a hex digit and would otherwise join the escape.
    const std::vector<KeyCase> cases = {
        {"a", "a"},
        {"\x7f", "\b"},
        {"\b", "\b"},
        {"\r", "\r"},
        {"\n", "\r"},
        {"\r\n", "\r"},
        {"\r\r", "\r\r"},
        {"\x13\x11\x01\x04\x06", "\x13\x11\x01\x04\x06"},
        {"\x1b", "\x1b"},
        {"\x1b\x1b", "\x1b\x1b"},
        {"\x1bx", "\x1bx"},
        {"\xc3\xa9", "\x82"},      // é
        {"\xe2\x96\x91", "\xb0"},  // light shade
        {"\xe2\x82\xac", ""},      // the euro sign has no PC glyph
        {"\xc3", ""},              // cut short
        {"\xc3"
         "a",
         "a"},               // broken character, next byte kept
        {"\x1b[99~x", "x"},  // unknown sequence dropped
        {"\x1b[\r", "\r"},   // control byte breaks a sequence off
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(decode(c.bytes), c.keys);
    }
}

TEST(KeyDecoder, NulIsCtrlAtAsAnExtendedKey) {
    // The length 3 keeps the bytes after the NUL, which would end a plain C string.
    EXPECT_EQ(decode(std::string("a\0b", 3)), "a" + ext(3) + "b");
}

TEST(KeyDecoder, AMixedStreamKeepsItsOrder) {
    const std::string stream = "ab\x1b[15~\x1bOP\x1b[A\xc3\xa9\r\n\x1b[3~z";
    EXPECT_EQ(decode(stream), "ab" + ext(63) + ext(59) + ext(72) + "\x82\r" + ext(83) + "z");
}

TEST(KeyDecoder, PendingUntilTheSequenceEnds) {
    KeyDecoder d;
    std::string out;
    // ESC [ 1 could still become Home (1~), F5 (15~) or a modified arrow, so nothing may come out
    // before the final byte.
    for (char c : std::string("\x1b[1")) d.feed(static_cast<std::uint8_t>(c), out);
    EXPECT_TRUE(d.pending());
    EXPECT_EQ(out, "");
    d.feed('5', out);
    d.feed('~', out);
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(out, ext(63));
}

TEST(KeyDecoder, TimeoutMakesHalfSequencesKeys) {
    // The introducers ESC, ESC [ and ESC O come out as the keys they are made of, but once a
    // parameter digit has arrived the whole fragment is dropped.
    const std::vector<KeyCase> cases = {
        {"\x1b", "\x1b"},
        {"\x1b[", "\x1b["},
        {"\x1bO", "\x1bO"},
        {"\x1b[1", ""},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(decode(c.bytes, true), c.keys);
    }
}

// Whatever a terminal sends, the program only ever sees plain keys and
// well-formed extended keys.
TEST(KeyDecoder, AnyByteStreamGivesWellFormedKeys) {
    const std::set<int> scans = {3,  15, 59, 60, 61, 62, 63, 64, 65, 66, 67,  68,
                                 71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 133, 134};
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 3);
    for (int run = 0; run < 2000; ++run) {
        KeyDecoder d;
        std::string out;
        for (int i = 0; i < 64; ++i) {
            // Mostly escape-sequence material, so the deep states get visited.
            const int k = kind(rng);
            // The 25 is the number of characters in the literal without its closing NUL; it has to
            // change along with the list.
            const int b = k == 0   ? 0x1B
                          : k == 1 ? "[O;0123456789~ABCDHFPQRSZ"[byte(rng) % 25]
                                   : byte(rng);
            d.feed(static_cast<std::uint8_t>(b), out);
        }
        // Unlike decode(), this calls timeout() without asking pending() first, so it must also do
        // no harm when nothing is waiting.
        d.timeout(out);
        EXPECT_FALSE(d.pending());
        for (std::size_t i = 0; i < out.size(); ++i) {
            const auto c = static_cast<std::uint8_t>(out[i]);
            ASSERT_NE(c, 0x7F);
            ASSERT_NE(c, '\n');
            if (c == 0) {
                ASSERT_LT(i + 1, out.size());
                // The increment steps over the scan code, so the loop goes on at the next key and
                // does not judge that byte as a plain one.
                ASSERT_EQ(scans.count(static_cast<std::uint8_t>(out[++i])), 1u);
            }
        }
    }
}

// Only F1 to F10 are sysop keys: the scan codes beside them (Shift+F1 is 84,
// F11 133) are not.
TEST(ScanFunctionKey, NumbersF1ToF10Only) {
    const struct {
        std::uint8_t scan;
        int number;
    } cases[] = {{58, 0}, {59, 1}, {60, 2},  {66, 8},  {68, 10},
                 {69, 0}, {84, 0}, {133, 0}, {134, 0}, {0, 0}};
    // The number is the scan code less 58, and 0 stands for no function key. The int{} makes a
    // failure print a number, since a uint8_t would be streamed as a character.
    for (const auto& c : cases) EXPECT_EQ(scan_function_key(c.scan), c.number) << int{c.scan};
}

}  // namespace
