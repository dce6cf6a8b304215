// DOS error numbers from host errors, and the run-time error report.

#include "common/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Checks the path from a failed host call to the program's end: errno becomes a DOS number, the
// number becomes a report, and runtime_error prints it and exits, or hands it to an installed
// sink.
TEST(DosError, MapsHostErrorsToDosNumbers) {
    struct Case {
        int err;
        // Tells a failed read from a failed write: EIO is 100 when reading and 101 when writing.
        bool writing;
        int dos;
    } cases[] = {
        {ENOENT, false, 2}, {ENOTDIR, false, 3}, {EMFILE, false, 4}, {ENFILE, false, 4},
        {EACCES, false, 5}, {EPERM, true, 5},    {EROFS, true, 5},   {ENOSPC, true, 101},
        {EIO, false, 100},  {EIO, true, 101},    {EISDIR, false, 5}, {0, false, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(dos_error_from_errno(c.err, c.writing), c.dos) << c.err;
}

TEST(DosError, ReportNamesFileAndOperation) {
    EXPECT_EQ(runtime_error_text(2, "PLAYER.DAT", "open"), "Runtime error 2 at PLAYER.DAT (open).");
    EXPECT_EQ(runtime_error_text(100, "GROUPS.DAT", "read"),
              "Runtime error 100 at GROUPS.DAT (read).");
    // An empty operation drops the parentheses as well.
    EXPECT_EQ(runtime_error_text(106, "INPUT", ""), "Runtime error 106 at INPUT.");
}

TEST(DosErrorDeathTest, WithoutASinkReportsOnStandardErrorAndExitsWithTheNumber) {
    EXPECT_EXIT(runtime_error(101, "GROUPS.NEW", "write"), ::testing::ExitedWithCode(101),
                "^Runtime error 101 at GROUPS.NEW \\(write\\)\\.\n$");
}

[[noreturn]] void sink(int code, const std::string& report) {
    std::fprintf(stderr, "sink:%s", report.c_str());
    // Exits with one more than the code, so 6 for error 5 proves the sink ended the process and
    // not the default report.
    std::_Exit(code + 1);
}

TEST(DosErrorDeathTest, AnInstalledSinkTakesTheReport) {
    // The sink is installed inside the death test's child process, so the other tests keep the
    // default.
    EXPECT_EXIT(
        {
            set_runtime_error_sink(sink);
            runtime_error(5, "PLAYER.DAT", "open");
        },
        ::testing::ExitedWithCode(6), "sink:Runtime error 5 at PLAYER.DAT \\(open\\)\\.");
}

}  // namespace
