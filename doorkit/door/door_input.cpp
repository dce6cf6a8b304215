// Key input from the remote caller and the local keyboard in one polling loop.

#include <chrono>

#include "console/console.h"
#include "console/scan_codes.h"
#include "doorkit/comm/com.h"
#include "doorkit/door/door.h"
#include "doorkit/door/door_due.h"
#include "doorkit/door/door_env.h"
#include "doorkit/door/door_log.h"

namespace {

constexpr std::uint8_t kTakePending = 1;  // Ctrl+A: hand out pending_input
constexpr std::uint8_t kReplay = 14;      // Ctrl+N: replay_input becomes pending

// Takes the first pending character off the front.
std::uint8_t take_pending() {
    CountedString<255>& pending = door_session.pending_input;
    const std::uint8_t c = static_cast<std::uint8_t>(pending[0]);
    pending.assign(pending.view().substr(1));
    return c;
}

// The idle counter is a signed 16-bit value kept in the session's 16-bit field.
std::int16_t polls() {
    return static_cast<std::int16_t>(door_session.idle_polls);
}

// Asking a real terminal whether a key waits costs a system call, and the
// loop polls far faster than anyone types: a terminal or plain console is
// asked at the first poll of a wait, at the poll after each time-slice
// release (which itself wakes on the keyboard) and otherwise at most every
// 250 microseconds. The poll count, releases and refreshes are unchanged.
// The headless console, which has no device behind it, is asked every poll.
class LocalKeyGate {
  public:
    LocalKeyGate() : every_poll_(con_backend() == ConBackend::kHeadless) {}
    bool key_pressed() {
        if (!every_poll_ && !ask_next_ && Clock::now() - last_ask_ < kInterval) return false;
        const bool pressed = con_key_pressed();
        ask_next_ = pressed;
        if (!every_poll_) last_ask_ = Clock::now();
        return pressed;
    }
    void after_release() { ask_next_ = true; }

  private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::microseconds kInterval{250};
    bool every_poll_;
    bool ask_next_ = true;
    Clock::time_point last_ask_{};
};

// IDLETIME: a wait for a key that has lasted more than idle_time whole
// seconds by the door's clock (so never less than idle_time); 0 is off.
class IdleWatch {
  public:
    IdleWatch() : limit_(door_session.idle_time), start_(limit_ ? door_now() : DoorTime{}) {}
    bool expired() const {
        if (limit_ == 0) return false;
        const DoorTime e = door_elapsed(door_now(), start_);
        return e.hour * 3600 + e.minute * 60 + e.second > limit_;
    }
    // What a time-slice release of this wait sleeps until at the latest.
    DoorWaitDue due() const { return {true, limit_, start_}; }

  private:
    int limit_;
    DoorTime start_;
};

// The loop's own release sleeps until input or what this wait has due; a
// release the keys' actions make (an eject) stays short.
void release_until_due(const IdleWatch& idle) {
    const DoorWaitScope due(idle.due());
    door_release_time_slice();
}

// The caller sent nothing for IDLETIME seconds: a notice to both sides, then
// the end a dropped carrier has (exit code 0), so the node is free again.
[[noreturn]] void idle_end() {
    door_log_set_end_reason("idle");
    door_write_line();
    door_write_line("No input for " + std::to_string(door_session.idle_time) +
                    " seconds, returning to BBS.");
    con_exit(0);
}

}  // namespace

void door_read_key(std::uint8_t& key) {
    DoorSession& s = door_session;
    s.line_count = 1;
    do {
        if (!s.pending_input.empty()) {
            key = take_pending();
            continue;
        }
        do {
            key = 0;
            door_wait_key(key);
            if (key == kReplay) {
                key = kTakePending;
                s.pending_input = s.replay_input.view();
            }
        } while (key == 0);
    } while (key == kTakePending);
}

void door_wait_key(std::uint8_t& key) {
    DoorSession& s = door_session;
    s.idle_polls = 0;
    std::uint8_t c = 0;
    key = 0;
    s.key_from_remote = 0;
    LocalKeyGate local;
    const IdleWatch idle;
    do {
        if (!s.local_session) {
            if (!com_carrier()) door_carrier_lost();
            if (door_remote_key(c)) s.key_from_remote = 1;
        }
        if (local.key_pressed()) door_local_key(c);
        if (c != 0) {
            key = c;
        } else if (polls() % 100 == 99) {
            if (idle.expired()) idle_end();
            release_until_due(idle);
            local.after_release();
        }
        s.idle_polls = static_cast<std::uint16_t>(s.idle_polls + 1);
        if (s.status_line_on) {
            if (polls() == 1) door_status_line();
            if (polls() > 1000) s.idle_polls = 0;
        }
    } while (key == 0);
}

void door_local_key(std::uint8_t& c) {
    c = con_read_key();
    if (c != 0 || !con_key_pressed()) return;
    c = con_read_key();
    const int function_key = scan_function_key(c);
    if (function_key != 0) {
        door_sysop_key(function_key, c);
    } else {
        c = 0;
    }
}

bool door_remote_key(std::uint8_t& c) {
    if (!com_char_ready()) return false;
    c = com_receive();
    return true;
}

void door_carrier_lost() {
    door_log_set_end_reason("carrier lost");
    con_write_line();
    con_write_line("Carrier Dropped, returning to BBS.");
    con_exit(0);
}
