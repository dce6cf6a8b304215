#include "common/visible_text.h"

#include <gtest/gtest.h>

#include "common/dos_error.h"

namespace {

using namespace std::string_literals;

TEST(VisibleText, ControlCharactersBecomeCaretFormsAndHighBytesStay) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"PLAYER.DAT", "PLAYER.DAT"},
        {"\x1b]0;owned\x07", "^[]0;owned^G"},
        {"\x1b[2J\x1b[31mred", "^[[2J^[[31mred"},
        {"a\0b"s, "a^@b"},
        {"\r\n\t\x7f", "^M^J^I^?"},
        {"\x1f ~", "^_ ~"},
        {"\x80\x9b\xff\xc3\xa9", "\x80\x9b\xff\xc3\xa9"},  // CP437 and UTF-8 bytes as they are
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(visible_text(c.in), c.out) << c.out;
}

// The report shows the name as it came; its control characters must not
// reach the screen or standard error as commands.
TEST(VisibleText, RuntimeErrorReportShowsTheNameVisibly) {
    EXPECT_EQ(runtime_error_text(3, "\x1b]0;x\x07Q\0.CFG"s, "create"),
              "Runtime error 3 at ^[]0;x^GQ^@.CFG (create).");
}

}  // namespace
