// Text files: line ends, the end mark, long lines and read errors.

#include "common/text_file.h"

#include <gtest/gtest.h>

#include "common/dos_error.h"
#include "tests/common/temp_tree.h"

namespace {

using Lines = std::vector<std::string>;

// Checks line splitting on bytes in memory with text_split_lines, and through TextReader, which is
// fed by open_bytes or by a file opened under its DOS name. File tests drain the reader by calling
// read_line until it returns false, then compare the collected lines with an expected list. A
// failed open shows in two ways: with true as second argument it returns false and keeps an error
// code, without it the program ends with a report.
TEST(TextLines, EndAtCrCrLfOrLoneLfAndStopAt1A) {
    // CR LF is one line end but LF CR is two, so ONE, LF, CR, TWO has an empty line in the middle.
    // An end at the very last byte adds no further line. One literal is split after \x1a because
    // the E that follows would be read as another hex digit.
    struct Case {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"ONE\r\nTWO\r\n", {"ONE", "TWO"}},
        {"ONE\nTWO\n", {"ONE", "TWO"}},
        {"ONE\rTWO\r", {"ONE", "TWO"}},
        {"ONE\r\n\r\nTHREE", {"ONE", "", "THREE"}},
        {"ONE\n\r\nTHREE", {"ONE", "", "THREE"}},
        {"ONE\r\rTHREE", {"ONE", "", "THREE"}},
        {"ONE\n\rTWO", {"ONE", "", "TWO"}},
        {"LAST", {"LAST"}},
        {"\r\n", {""}},
        {"ONE\r\n\x1aTWO\r\n", {"ONE"}},
        {"ON\x1a"
         "E\r\nTWO",
         {"ON"}},
        {"\x1a", {}},
        {std::string("A\0B\r\n", 5), {std::string("A\0B", 3)}},
        {"tab\there\r\n", {"tab\there"}},
    };
    for (const Case& c : cases) EXPECT_EQ(text_split_lines(c.bytes), c.lines) << c.bytes;
}

TEST(TextLines, LongLinesAreCutAndTheirRestSkipped) {
    // EFGH is dropped up to the line end; it does not come back as a line of its own.
    EXPECT_EQ(text_split_lines("ABCDEFGH\r\nXY\r\n", 4), (Lines{"ABCD", "XY"}));
    EXPECT_EQ(text_split_lines(std::string(300, 'x') + "\nY"), (Lines{std::string(255, 'x'), "Y"}));
}

TEST(TextReader, EofIsTrueOnceOnlyLineEndsOr1ARemain) {
    TextReader r;
    r.open_bytes("A\r\n");
    EXPECT_FALSE(r.eof());
    std::string line;
    EXPECT_TRUE(r.read_line(line));
    EXPECT_TRUE(r.eof());
    EXPECT_FALSE(r.read_line(line));
    // Opening again on the same reader starts afresh. The bytes after 1Ah still exist, yet eof
    // must already be true.
    r.open_bytes("A\r\n\x1a junk");
    EXPECT_TRUE(r.read_line(line));
    EXPECT_TRUE(r.eof());
}

// A file larger than one read chunk, with a CR LF split across the chunk edge.
TEST(TextReader, ReadsAFileThroughItsDosNameAcrossChunks) {
    TempTree tree;
    std::string bytes;
    Lines expected;
    for (int i = 0; bytes.size() < 200000; ++i) {
        expected.push_back("line " + std::to_string(i) +
                           std::string(static_cast<std::size_t>(i % 97), '.'));
        // The ends rotate with i: 0 gives CR LF, 1 gives LF, 2 gives CR. Each line starts with
        // "l", so a lone CR is never followed by an LF that would join it.
        bytes += expected.back() + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    }
    tree.write("Display.Dat", bytes);
    TextReader r;
    ASSERT_TRUE(r.open("DISPLAY.DAT"));
    Lines got;
    std::string line;
    while (r.read_line(line)) got.push_back(line);
    EXPECT_EQ(got, expected);
}

// A line end split across the reader's 64 KiB reads is still one line end.
TEST(TextReader, CrAtTheEndOfOneReadAndLfAtTheStartOfTheNext) {
    TempTree tree;
    // With 65535 bytes in front, the first CR is the last byte of the first 64 KiB and the next
    // byte opens the second read. An LF there belongs to the CR, a B must be kept, and a second CR
    // ends an empty line.
    const std::string first(65535, 'a');
    for (const std::string tail : {"\r\nB", "\rB", "\r\r\nB"}) {
        tree.write("T.TXT", first + tail);
        TextReader r;
        r.open("T.TXT");
        Lines got;
        // The limit of 70000 given to read_line below lies above 65535, so the long line comes
        // back whole.
        std::string line;
        while (r.read_line(line, 70000)) got.push_back(line);
        const Lines want = tail == "\r\r\nB" ? Lines{first, "", "B"} : Lines{first, "B"};
        EXPECT_EQ(got, want) << tail.size();
    }
}

TEST(TextReader, CheckedOpenReportsTheDosError) {
    TempTree tree;
    TextReader r;
    EXPECT_FALSE(r.open("NOPE.TXT", true));
    EXPECT_EQ(r.error(), kDosFileNotFound);
    EXPECT_FALSE(r.open("NODIR\\NOPE.TXT", true));
    EXPECT_EQ(r.error(), kDosPathNotFound);
    // A directory exists under its name but cannot be opened as a text file, which counts as
    // access denied and not as a missing file.
    tree.mkdir("ADIR");
    EXPECT_FALSE(r.open("ADIR", true));
    EXPECT_EQ(r.error(), kDosAccessDenied);
}

TEST(TextReaderDeathTest, UncheckedOpenEndsWithTheRuntimeErrorReport) {
    TempTree tree;
    EXPECT_EXIT(
        {
            TextReader r;
            r.open("MISSING.CTL");
        },
        ::testing::ExitedWithCode(2), "Runtime error 2 at MISSING.CTL \\(open\\)\\.");
}

}  // namespace
