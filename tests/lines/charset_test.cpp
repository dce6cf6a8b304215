// The caller's character set as pure filters: CP437 to UTF-8 out, UTF-8 to
// CP437 in, the probe's cursor report filter and one line's translation
// state, each fed whole and cut at every byte.

#include <gtest/gtest.h>

#include <string>

#include "console/cp437.h"
#include "lines/charset.h"
#include "lines/charset_probe.h"
#include "lines/line_charset.h"

namespace {

const std::uint8_t* u8(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

std::string encode(const std::string& in) {
    Utf8Output enc;
    std::string out;
    enc.encode(u8(in), in.size(), out);
    return out;
}

std::string decode(const std::string& in) {
    Utf8Input dec;
    std::string out;
    dec.decode(u8(in), in.size(), out);
    return out;
}

// The same input in two pieces, cut at `cut`.
template <typename Filter, typename Step>
std::string in_two(const std::string& in, std::size_t cut, Step step) {
    Filter f;
    std::string out;
    step(f, in.substr(0, cut), out);
    step(f, in.substr(cut), out);
    return out;
}

void encode_step(Utf8Output& f, const std::string& in, std::string& out) {
    f.encode(u8(in), in.size(), out);
}

void decode_step(Utf8Input& f, const std::string& in, std::string& out) {
    f.decode(u8(in), in.size(), out);
}

// ---------------------------------------------------------------------------
// Out: CP437 to UTF-8

// Every byte: 00h-7Fh as it is, 80h-FFh exactly as the local terminal back
// end draws that cell, and back again to the same byte on the way in.
TEST(Utf8Output, EveryCodeIsTheLocalGlyphAndReadsBackAsItself) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string one(1, static_cast<char>(b));
        const std::string out = encode(one);
        EXPECT_EQ(out, b < 0x80 ? one : std::string(cp437_utf8(static_cast<std::uint8_t>(b))));
        if (b >= 0x80) {
            EXPECT_EQ(decode(out), one);
        }
    }
}

// A few glyphs spelled out, so the table itself is checked too.
TEST(Utf8Output, KnownGlyphs) {
    struct Case {
        int byte;
        const char* utf8;
    };
    const Case cases[] = {
        {0x80, "\u00C7"}, {0x82, "\u00E9"}, {0x9B, "\u00A2"}, {0x9E, "\u20A7"}, {0xB0, "\u2591"},
        {0xB3, "\u2502"}, {0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"},
        {0xE3, "\u03C0"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encode(std::string(1, static_cast<char>(c.byte))), c.utf8);
}

// Controls and escape sequences reach the terminal as they are, so colours
// and cursor moves still work; only a clear gains the cursor home.
TEST(Utf8Output, EscapeSequencesPassAndAClearHomes) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    const Case cases[] = {
        {"colours around glyphs", "\x1b[1;5;31mX\x1b[0;36m\xb0\xb1\x1b[0m",
         "\x1b[1;5;31mX\x1b[0;36m\u2591\u2592\x1b[0m"},
        {"cursor moves", "\x1b[14;30fA\x1b[K\x1b[2;3H", "\x1b[14;30fA\x1b[K\x1b[2;3H"},
        {"controls", "\t\r\n\a\b\x0c\x01\x1b[!", "\t\r\n\a\b\x0c\x01\x1b[!"},
        {"clear then home", "\x1b[2J \r\n", "\x1b[2J\x1b[H \r\n"},
        {"clear after a lone ESC", "\x1b\x1b[2J", "\x1b\x1b[2J\x1b[H"},
        {"two clears", "\x1b[2J\x1b[2J", "\x1b[2J\x1b[H\x1b[2J\x1b[H"},
        {"not a clear", "\x1b[22J\x1b[J\x1b[2K[2J", "\x1b[22J\x1b[J\x1b[2K[2J"},
        {"art's own home stays", "\x1b[2J\x1b[H", "\x1b[2J\x1b[H\x1b[H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.in), c.out);
        for (std::size_t cut = 0; cut <= c.in.size(); ++cut)
            EXPECT_EQ(in_two<Utf8Output>(c.in, cut, encode_step), c.out) << "cut " << cut;
    }
}

// A door menu screen as a BBS sends it, line for line, against the glyphs
// the caller's UTF-8 terminal must show.
TEST(Utf8Output, WholeMenuScreen) {
    const std::string cp437 =
        "\x1b[2J\x1b[0;34m\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb\r\n"
        "\xba\x1b[1;37;44m Main  menu   \x1b[0;34m\xba\r\n"
        "\xcc\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xb9\r\n"
        "\xba\x1b[36m (1) Caf\x82 \x9c"
        "5 \x1b[34m\xba\r\n"
        "\xba\x1b[36m (2) \xe0\xe1\xe3 \xf1\xf8\xfb  \x1b[34m\xba\r\n"
        "\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbc\r\n"
        "\x1b[0;36m\xb0\xb1\xb2\xdb\xdc\xdd\xde\xdf\xfe\x1b[0m\r\n";
    const std::string utf8 =
        "\x1b[2J\x1b[H\x1b[0;34m╔══════════════╗\r\n"
        "║\x1b[1;37;44m Main  menu   \x1b[0;34m║\r\n"
        "╠══════════════╣\r\n"
        "║\x1b[36m (1) Café £5 \x1b[34m║\r\n"
        "║\x1b[36m (2) αßπ ±°√  \x1b[34m║\r\n"
        "╚══════════════╝\r\n"
        "\x1b[0;36m░▒▓█▄▌▐▀■\x1b[0m\r\n";
    EXPECT_EQ(encode(cp437), utf8);
}

// ---------------------------------------------------------------------------
// In: UTF-8 to CP437

TEST(Utf8Input, Decoding) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    const Case cases[] = {
        {"ASCII and controls as they are", "ab\r\x03\x1b[A\x7f", "ab\r\x03\x1b[A\x7f"},
        {"two-byte letters", "\u00e9\u00fc\u00a3\u00df\u00f1", "\x82\x81\x9c\xe1\xa4"},
        {"no-break space is FFh", "\u00a0", "\xff"},
        {"three-byte glyphs", "\u2591\u2554\u2588\u221e\u20a7\u2310", "\xb0\xc9\xdb\xec\x9e\xa9"},
        {"a glyph the PC has not", "x\u20acy\u00c0", "x?y?"},
        {"glyphs of control bytes never become controls", "\u263a\u2190\u266a\u25d8\u2302",
         "?????"},
        {"four-byte character", "\U0001F600!", "?!"},
        {"stray continuation bytes",
         "\x80\xbf"
         "a",
         "??a"},
        {"overlong forms", "\xc0\x80\xc1\xbf\xe0\x80\x80", "???????"},
        {"surrogate", "\xed\xa0\x80", "???"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "????"},
        {"bytes never used", "\xf5\xfe\xff", "???"},
        {"cut short by ASCII",
         "\xe2\x96"
         "A",
         "?A"},
        {"cut short by a new character", "\xc3\xc3\xa9", "?\x82"},
        {"highest two-byte and lowest three-byte", "\xdf\xbf\xe0\xa0\x80", "??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.in), c.out);
        for (std::size_t cut = 0; cut <= c.in.size(); ++cut)
            EXPECT_EQ(in_two<Utf8Input>(c.in, cut, decode_step), c.out) << "cut " << cut;
    }
}

// A character split across reads gives nothing until its last byte.
TEST(Utf8Input, SplitCharacterWaits) {
    Utf8Input dec;
    std::string out;
    const std::string glyph = "\u2554";  // three bytes
    for (std::size_t i = 0; i < glyph.size(); ++i) {
        EXPECT_EQ(out, "");
        dec.decode(u8(glyph) + i, 1, out);
        EXPECT_EQ(dec.pending(), i + 1 < glyph.size());
    }
    EXPECT_EQ(out, "\xc9");
}

// ---------------------------------------------------------------------------
// The probe's cursor report

TEST(CursorReportFilter, TakesOutTheFirstReport) {
    struct Case {
        const char* name;
        std::string in, data;
        int column;
    };
    const Case cases[] = {
        {"UTF-8 terminal", "\x1b[1;2R", "", 2},
        {"CP437 terminal", "\x1b[24;3R", "", 3},
        {"keys around it", "ab\x1b[12;3Rcd", "abcd", 3},
        {"Escape key before it", "\x1b\x1b[5;2R", "\x1b", 2},
        {"an arrow key first", "\x1b[A\x1b[5;2R", "\x1b[A", 2},
        {"a second report is data", "\x1b[1;2R\x1b[1;2R", "\x1b[1;2R", 2},
        {"not a report", "\x1b[1;2x\x1b[;2R\x1b[1;0R", "\x1b[1;2x\x1b[;2R\x1b[1;0R", 0},
        {"too many digits", "\x1b[1;2345R", "\x1b[1;2345R", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
            CursorReportFilter f;
            std::string data;
            f.input(u8(c.in), cut, data);
            f.input(u8(c.in) + cut, c.in.size() - cut, data);
            f.release(data);
            EXPECT_EQ(data, c.data) << "cut " << cut;
            EXPECT_EQ(f.column(), c.column) << "cut " << cut;
            EXPECT_EQ(f.answered(), c.column > 0);
        }
    }
}

// The probe is blanked over the cells the answer says it used; without an
// answer over all it may have used.
TEST(CursorReportFilter, EraseCoversTheProbe) {
    struct Case {
        std::string answer, erase;
    };
    const Case cases[] = {
        {"\x1b[1;2R", "\r \r"},
        {"\x1b[1;3R", "\r  \r"},
        {"", "\r        \r"},
        {"\x1b[1;80R", "\r        \r"},  // a cursor that was not where we put it
    };
    for (const Case& c : cases) {
        CursorReportFilter f;
        std::string data;
        f.input(u8(c.answer), c.answer.size(), data);
        EXPECT_EQ(f.erase(), c.erase) << c.answer;
    }
}

TEST(CursorReportFilter, UnfinishedReportIsGivenBack) {
    CursorReportFilter f;
    std::string data;
    const std::string part = "k\x1b[5;";
    f.input(u8(part), part.size(), data);
    EXPECT_EQ(data, "k");
    f.release(data);
    EXPECT_EQ(data, part);
    EXPECT_FALSE(f.answered());
}

// ---------------------------------------------------------------------------
// One line's translation state

std::string out_of(LineTranslation& t, const std::string& s) {
    return std::string(t.output(u8(s), s.size()));
}

// The line appends what it received to its buffer and hands over the rest.
std::string receive(LineTranslation& t, std::string& buffer, const std::string& bytes,
                    long long now) {
    const std::size_t from = buffer.size();
    buffer += bytes;
    t.input(buffer, from, now);
    return buffer;
}

TEST(LineTranslation, NamedCharsets) {
    LineTranslation cp437;
    cp437.set(LineCharset::kCp437);
    EXPECT_EQ(out_of(cp437, "\x1b[2J\xdb"), "\x1b[2J\xdb");
    std::string buffer = "old";
    EXPECT_EQ(receive(cp437, buffer, "\xc3\xa9", 0), "old\xc3\xa9");
    EXPECT_FALSE(cp437.detected());

    LineTranslation utf8;
    utf8.set(LineCharset::kUtf8);
    EXPECT_EQ(out_of(utf8, "\x1b[2J\xdb"), "\x1b[2J\x1b[H\u2588");
    buffer = "old";
    EXPECT_EQ(receive(utf8, buffer, "\xc3", 0), "old");
    EXPECT_EQ(receive(utf8, buffer, "\xa9!", 0), "old\x82!");
    EXPECT_EQ(utf8.charset(), LineCharset::kUtf8);
    EXPECT_FALSE(utf8.detected());
}

TEST(LineTranslation, ProbeDecidesAndKeepsTheKeysTypedMeanwhile) {
    struct Case {
        const char* name;
        std::string answer;  // what the caller sends during the probe
        LineCharset charset;
        std::string program_reads;
    };
    const Case cases[] = {
        {"UTF-8 terminal", "\xc3\xa9\x1b[3;2R\xc3", LineCharset::kUtf8, "\x82\x82"},
        {"CP437 terminal", "\x82\x1b[3;3R", LineCharset::kCp437, "\x82"},
        {"no answer", "\x82", LineCharset::kCp437, "\x82"},
        {"half an answer", "\x1b[3;", LineCharset::kCp437, "\x1b[3;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineTranslation t;
        t.set(LineCharset::kDetect);
        EXPECT_TRUE(t.probing());
        EXPECT_EQ(out_of(t, "\xdb"), "\xdb");  // nothing is translated before the answer
        std::string buffer;
        EXPECT_EQ(receive(t, buffer, c.answer, 0), "");
        t.end_probe(buffer, 10);
        EXPECT_FALSE(t.probing());
        EXPECT_TRUE(t.detected());
        EXPECT_EQ(t.charset(), c.charset);
        if (c.charset == LineCharset::kUtf8) receive(t, buffer, "\xa9", 20);  // the cut é ends
        EXPECT_EQ(buffer, c.program_reads);
    }
}

// A terminal that answers after the wait: its whole report is still taken
// out for a while; a lone Escape key is never held back meanwhile.
TEST(LineTranslation, LateReportIsTakenOutForAWhile) {
    LineTranslation t;
    t.set(LineCharset::kDetect);
    std::string buffer;
    t.end_probe(buffer, 1000);
    EXPECT_EQ(receive(t, buffer, "\x1b", 1100), "\x1b");
    buffer.clear();
    EXPECT_EQ(receive(t, buffer, "a\x1b[3;2Rb", 1200), "ab");
    EXPECT_EQ(t.charset(), LineCharset::kCp437);  // too late to change what was sent
    buffer.clear();
    EXPECT_EQ(receive(t, buffer, "\x1b[3;2R", 1300), "\x1b[3;2R");  // only one is taken

    LineTranslation later;
    later.set(LineCharset::kDetect);
    buffer.clear();
    later.end_probe(buffer, 1000);
    EXPECT_EQ(receive(later, buffer, "\x1b[3;2R", 1000 + kLateReportMs), "\x1b[3;2R");
}

}  // namespace
