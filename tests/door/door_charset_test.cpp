// What the door log is given about the caller's character set.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "doorkit/config/door_log.h"
#include "doorkit/config/door_session.h"
#include "doorkit/door/door_start.h"
#include "lines/line.h"
#include "lines/line_registry.h"
#include "lines/line_scripted.h"

namespace {

// A line whose character set was found by the probe, or named.
class CharsetLine : public ScriptedLine {
  public:
    CharsetLine(LineCharset c, bool detected) : charset_(c), detected_(detected) {}
    LineCharset charset() const override { return charset_; }
    bool charset_detected() const override { return detected_; }

  private:
    LineCharset charset_;
    bool detected_;
};

std::string logged;

TEST(DoorCharset, TheProbesResultGoesToTheDoorLog) {
    struct Case {
        LineCharset charset;
        bool detected;
        const char* entry;
    };
    const Case cases[] = {
        {LineCharset::kUtf8, true, "charset utf8"},
        {LineCharset::kCp437, true, "charset cp437"},
        {LineCharset::kUtf8, false, ""},  // named by the suffix: nothing to report
    };
    door_charset_log = [](std::string_view entry) { logged += std::string(entry); };
    door_session.com_port = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        logged.clear();
        line_set_for_port(2, std::make_unique<CharsetLine>(c.charset, c.detected));
        door_note_charset();
        EXPECT_EQ(logged, c.entry);
    }
    door_charset_log = door_log_event;
    door_note_charset();  // no door log open: nothing happens
    line_set_for_port(2, nullptr);
    door_session = DoorSession{};
}

}  // namespace
