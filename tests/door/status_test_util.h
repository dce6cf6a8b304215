#pragma once
// Shared pieces of the status-line and chat tests: a settable clock, a
// script of keys that reaches the door one at a time from either side, and
// a model of the caller's ANSI terminal fed with what the door sent.

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "door_fixture.h"
#include "doorkit/door/door_status.h"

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

// The caller's terminal: enough of ANSI for what the door sends.
struct RemoteCell {
    std::uint8_t ch = ' ';
    int fore = 7, back = 0;
};
class RemoteScreen {
  public:
    void feed(std::string_view bytes) {
        for (char c : bytes) put(static_cast<std::uint8_t>(c));
    }
    RemoteCell cell(int x, int y) const { return cells_[y - 1][x - 1]; }
    std::string row(int y) const {
        std::string s;
        for (const RemoteCell& c : cells_[y - 1]) s.push_back(static_cast<char>(c.ch));
        return s;
    }
    int x() const { return x_ + 1; }
    int y() const { return y_ + 1; }

  private:
    static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    void put(std::uint8_t c) {
        if (state_ == 1) {
            state_ = c == '[' ? 2 : 0;
            params_.clear();
            return;
        }
        if (state_ == 2) {
            if ((c >= '0' && c <= '9') || c == ';') {
                params_.push_back(static_cast<char>(c));
            } else {
                state_ = 0;
                command(c);
            }
            return;
        }
        switch (c) {
            case 27:
                state_ = 1;
                return;
            case 13:
                x_ = 0;
                return;
            case 10:
                line_feed();
                return;
            case 8:
                if (x_ > 0) --x_;
                return;
            default:
                break;
        }
        cells_[y_][x_] = {c, fore(), back_};
        if (++x_ == 80) {
            x_ = 0;
            line_feed();
        }
    }
    int fore() const { return fore_ + (bold_ ? 8 : 0); }
    void line_feed() {
        if (y_ < 24) {
            ++y_;
            return;
        }
        for (int y = 0; y < 24; ++y) cells_[y] = cells_[y + 1];
        cells_[24].fill(RemoteCell{});
    }
    std::vector<int> numbers() const {
        std::vector<int> out{0};
        for (char c : params_) {
            if (c == ';')
                out.push_back(0);
            else
                out.back() = out.back() * 10 + (c - '0');
        }
        return out;
    }
    void command(std::uint8_t c) {
        const std::vector<int> n = numbers();
        if (c == 'm') {
            for (int v : n) sgr(v);
        } else if (c == 'f' || c == 'H') {
            y_ = (n.size() > 0 && n[0] > 0 ? n[0] : 1) - 1;
            x_ = (n.size() > 1 && n[1] > 0 ? n[1] : 1) - 1;
        } else if (c == 'K') {
            for (int x = x_; x < 80; ++x) cells_[y_][x] = {' ', fore(), back_};
        } else if (c == 'J') {
            for (auto& r : cells_) r.fill(RemoteCell{' ', fore(), back_});
        }
    }
    void sgr(int v) {
        if (v == 0) {
            fore_ = 7;
            back_ = 0;
            bold_ = false;
        } else if (v == 1) {
            bold_ = true;
        } else if (v >= 30 && v <= 37) {
            fore_ = kAnsiToPc[v - 30];
        } else if (v >= 40 && v <= 47) {
            back_ = kAnsiToPc[v - 40];
        }
    }
    std::array<std::array<RemoteCell, 80>, 25> cells_{};
    int x_ = 0, y_ = 0;
    int fore_ = 7, back_ = 0;
    bool bold_ = false;
    int state_ = 0;
    std::string params_;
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
