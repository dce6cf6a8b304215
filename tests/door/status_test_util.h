#pragma once
// Shared pieces of the status-line and chat tests: a settable clock, a
// script of keys that reaches the door one at a time from either side, and
// the caller's terminal fed with what the door sent.

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "door_fixture.h"
#include "doorkit/door/door_status.h"
#include "tests/support/vterm_screen.h"

inline DoorTime status_now;
inline DoorTime status_clock() {
    return status_now;
}

// The scan-code pair of a function key as the console hands it out.
inline std::string fkey(int n) {
    return std::string("\0", 1) + static_cast<char>(58 + n);
}

// One step of the script: bytes from the caller, a local keystroke, or a
// look at both screens at the moment the door next polls.
struct ScriptStep {
    enum Kind { kRemote, kLocal, kCheck } kind;
    std::string bytes;
    std::function<void()> check;
};
inline std::vector<ScriptStep> script;
inline std::size_t script_pos = 0;

inline ScriptStep remote_keys(std::string s) {
    return {ScriptStep::kRemote, std::move(s), {}};
}
inline ScriptStep local_keys(std::string s) {
    return {ScriptStep::kLocal, std::move(s), {}};
}
inline ScriptStep check_here(std::function<void()> f) {
    return {ScriptStep::kCheck, {}, std::move(f)};
}

// Each step waits until the console has no local key left, and remote bytes
// come one per poll, so no key of either side is lost in a poll and a check
// sees the screens after every key before it was handled.
inline bool script_char_ready() {
    while (script_pos < script.size()) {
        ScriptStep& st = script[script_pos];
        if (con_key_pressed()) return false;  // the local keys fed last come first
        if (st.kind == ScriptStep::kCheck) {
            ++script_pos;
            st.check();
            continue;
        }
        if (st.kind == ScriptStep::kRemote) return !st.bytes.empty();
        con_feed_keys(st.bytes);
        ++script_pos;
        return false;
    }
    return false;
}

inline std::uint8_t script_receive() {
    ScriptStep& st = script[script_pos];
    const std::uint8_t b = static_cast<std::uint8_t>(st.bytes.front());
    st.bytes.erase(0, 1);
    if (st.bytes.empty()) ++script_pos;
    return b;
}

inline const ComDriverOps kScriptOps{
    [](std::uint8_t) { com_open_ok = true; },
    [](std::int32_t) {},
    [](std::uint8_t b) { fake_line.sent.push_back(static_cast<char>(b)); },
    script_receive,
    script_char_ready,
    []() { return true; },
    []() {},
    [](std::uint8_t) {},
};

// The caller's terminal: a real emulator that shows the door's bytes as PC
// characters (controls below 128 act as sent), read back 1-based.
struct RemoteCell {
    std::uint8_t ch = ' ';
    int fore = 7, back = 0;
};
class RemoteScreen {
  public:
    void feed(std::string_view bytes) {
        std::string text;
        for (char c : bytes) {
            const auto b = static_cast<std::uint8_t>(c);
            if (b < 0x80)
                text += c;
            else
                text += cp437_utf8(b);
        }
        term_.feed(text);
    }
    RemoteCell cell(int x, int y) const {
        const VtermCell c = term_.cell(x - 1, y - 1);
        const int pc = cp437_from_code_point(c.ch);
        return {static_cast<std::uint8_t>(pc < 0 ? '?' : pc), c.fore, c.back};
    }
    std::string row(int y) const {
        std::string s;
        for (int x = 1; x <= 80; ++x) s.push_back(static_cast<char>(cell(x, y).ch));
        return s;
    }
    int x() const { return term_.x() + 1; }
    int y() const { return term_.y() + 1; }

  private:
    VtermScreen term_;
};

// A door session as door_start leaves it: remote caller, window rows 1-24.
class StatusTest : public DoorTest {
  protected:
    void SetUp() override {
        DoorTest::SetUp();
        script.clear();
        script_pos = 0;
        remote_ = RemoteScreen{};
        com_set_driver_ops(ComDriver::Internal, &kScriptOps);
        con_window(1, 1, 80, 24);
        door_local_fore(7);
        door_local_back(0);
        DoorSession& s = door_session;
        s.user_first_name = "JOHN";
        s.user_last_name = "SMITH";
        s.program_name = "Computer Test";
        s.node_number = 1;
        s.time_left = 60;
        s.start_time = {10, 0, 0};
        status_now = {10, 0, 0};
        door_set_clock(status_clock);
    }
    // The caller's screen after everything sent so far.
    RemoteScreen& remote_screen() {
        remote_.feed(take_sent());
        return remote_;
    }
    RemoteScreen remote_;
};

// Text of local screen row y from column x1 to x2.
inline std::string local_text(int y, int x1, int x2) {
    return con_row_text(y).substr(static_cast<std::size_t>(x1 - 1),
                                  static_cast<std::size_t>(x2 - x1 + 1));
}
