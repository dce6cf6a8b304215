// IGMDATA.DAT: program line markers, the entry an install appends and the
// uninstall rewrite.

#include <gtest/gtest.h>

#include <string>

#include "annexer/igm_data.h"

namespace {

// Checks the text that goes into and comes out of IGMDATA.DAT, comparing whole strings so that
// each line end counts. quest() builds a record with just the names and marker bytes set, which
// feeds the tests of single lines. The install cases hand finished lines to install_content, while
// the uninstall cases hand file text and two search texts to uninstall_content. Nothing is kept
// between tests and no file is touched.
SetupRecord quest(std::uint8_t p, std::uint8_t n) {
    SetupRecord rec;
    rec.igm_name = "Quest";
    rec.igm_program = "QUEST.EXE";
    rec.marker_p = p;
    rec.marker_n = n;
    return rec;
}

TEST(IgmData, ProgramLineMarkers) {
    // A marker is a flag, not a number: 7 gives the same *P* as 1, and only 0 leaves it out.
    const struct {
        std::uint8_t p, n;
        const char* line;
    } cases[] = {
        {1, 1, "@C:\\WIREKIN\\IGM\\QUEST.EXE *P* *N*"},
        {7, 0, "@C:\\WIREKIN\\IGM\\QUEST.EXE *P*"},
        {0, 1, "@C:\\WIREKIN\\IGM\\QUEST.EXE *N*"},
        {0, 0, "@C:\\WIREKIN\\IGM\\QUEST.EXE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(igm_program_line(quest(c.p, c.n), "C:\\WIREKIN\\IGM\\"), c.line);
    }
    EXPECT_EQ(igm_program_line(quest(0, 0), ""), "@QUEST.EXE");  // no type-2 answer
    EXPECT_EQ(igm_name_line(quest(0, 0)), "@Quest");
}

struct InstallCase {
    const char* what;
    std::string before;
    std::string after;
};

TEST(IgmData, InstallAppendsAndReplacesTheEndMark) {
    const std::string entry = "@D\\Q.EXE\r\n@Q\r\n";
    // With one mark byte before it, this body makes 201 bytes, so a search of the last 128 starts
    // at offset 73 and misses the mark at offset 0. The last case has 130 bytes, so its mark at
    // offset 2 is the first byte searched and the file is cut there.
    const std::string long_body(200, 'x');
    const InstallCase cases[] = {
        {"empty file", "", entry},
        {"plain file", "@A\r\n@B\r\n", "@A\r\n@B\r\n" + entry},
        {"end mark at the end", "@A\r\n@B\r\n\x1A", "@A\r\n@B\r\n" + entry},
        {"first of several end marks", "@A\r\n\x1A@B\x1A", "@A\r\n" + entry},
        {"last line without end is joined", "@A\r\n@B", "@A\r\n@B" + entry},
        {"end mark further back than 128 bytes stays", "\x1A" + long_body,
         "\x1A" + long_body + entry},
        {"end mark exactly 128 bytes from the end", "ab\x1A" + std::string(127, 'y'), "ab" + entry},
    };
    for (const InstallCase& c : cases) {
        EXPECT_EQ(install_content(c.before, "@D\\Q.EXE", "@Q"), c.after) << c.what;
    }
}

struct UninstallCase {
    const char* what;
    std::string before;
    std::string after;
};

TEST(IgmData, UninstallRewrite) {
    // The long line is "@", 255 letters and "tail", 260 characters in all. Cutting it to 255
    // counts the "@", which leaves 254 letters.
    const std::string l255(255, 'L');
    // An entry is a line starting with "@" plus the line after it. Each of the two is tested on
    // its own, so one can be emptied while the other stays, and an emptied line still leaves its
    // line end.
    const UninstallCase cases[] = {
        {"own entry emptied, others kept",
         "@C:\\A\\OTHER.EXE\r\n@Other\r\n@C:\\Q\\QUEST.EXE *P*\r\n@Quest\r\n",
         "@C:\\A\\OTHER.EXE\r\n@Other\r\n\r\n\r\n"},
        {"containment: a name holding ours loses its name line", "@C:\\B\\QII.EXE\r\n@Quest II\r\n",
         "@C:\\B\\QII.EXE\r\n\r\n"},
        {"containment: a program line holding ours is emptied", "@C:\\B\\XQUEST.EXE\r\n@Other\r\n",
         "\r\n@Other\r\n"},
        {"match is case-sensitive", "@C:\\B\\quest.exe\r\n@quest\r\n",
         "@C:\\B\\quest.exe\r\n@quest\r\n"},
        {"empty lines and lines outside entries dropped",
         "\r\n\r\nnote\r\n@C:\\A\\O.EXE\r\n@Other\r\n\r\n\r\n", "@C:\\A\\O.EXE\r\n@Other\r\n"},
        {"a second line is taken whatever it holds", "@C:\\A\\O.EXE\r\n@C:\\B\\P.EXE\r\n",
         "@C:\\A\\O.EXE\r\n@C:\\B\\P.EXE\r\n"},
        {"last @ line with no partner gets an empty one", "@C:\\A\\O.EXE\r\n@Other\r\n@Z.EXE",
         "@C:\\A\\O.EXE\r\n@Other\r\n@Z.EXE\r\n\r\n"},
        {"lines over 255 characters are cut", "@" + l255 + "tail\r\n@Other\r\n",
         "@" + l255.substr(0, 254) + "\r\n@Other\r\n"},
        {"LF and lone CR line ends are read", "@A.EXE\n@Other\r@B.EXE\r\n@Two\n",
         "@A.EXE\r\n@Other\r\n@B.EXE\r\n@Two\r\n"},
        {"1Ah ends the file", "@A.EXE\r\n@Other\r\n\x1A@B.EXE\r\n@Two\r\n", "@A.EXE\r\n@Other\r\n"},
        {"nothing to keep", "", ""},
    };
    for (const UninstallCase& c : cases) {
        EXPECT_EQ(uninstall_content(c.before, "QUEST.EXE", "Quest"), c.after) << c.what;
    }
}

TEST(IgmData, UninstallKeepsEveryEntryPastTen) {
    std::string before;
    for (int i = 0; i < 25; ++i) {
        before += "@C:\\I" + std::to_string(i) + "\\P.EXE\r\n@Igm " + std::to_string(i) + "\r\n";
    }
    EXPECT_EQ(uninstall_content(before, "QUEST.EXE", "Quest"), before);
}

TEST(IgmData, EmptyNeedleMatchesNothing) {
    const std::string before = "@C:\\A\\O.EXE\r\n@Other\r\n";
    EXPECT_EQ(uninstall_content(before, "", ""), before);
    // A plain substring search finds an empty text everywhere, which would make the rewrite above
    // empty every entry.
    EXPECT_FALSE(text_contains("anything", ""));
    EXPECT_TRUE(text_contains("Quest II", "Quest"));
}

}  // namespace
