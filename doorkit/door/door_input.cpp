// Key input from the remote caller and the local keyboard in one polling loop.

#include <algorithm>
#include <chrono>

#include "console/console.h"
#include "console/scan_codes.h"
#include "doorkit/comm/com.h"
#include "doorkit/door/door.h"
#include "doorkit/door/door_due.h"
#include "doorkit/door/door_env.h"
#include "doorkit/door/door_log.h"
#include "lines/line.h"
#include "lines/line_hangup_wait.h"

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
    void restart() {
        if (limit_) start_ = door_now();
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

constexpr int kLookMs = 1000;   // at the longest between two looks at the line
constexpr int kTypingMs = 150;  // soon after a key byte: a lone Esc waits for its timeout
constexpr int kRecheckMs = 20;  // soon after a hang-up shows: the carrier answers at once

// What the console's waits watch while the sysop types a line on the local
// keyboard in a remote session.
struct LocalLineWatch {
    ConWaitHook outer = nullptr;
    IdleWatch idle;
    std::uint32_t keys_seen = con_keys_arrived();
    bool typing = false;     // the last wait ended for the keyboard
    bool line_woke = false;  // the last wait ended for a line that still has carrier
    int since_hang_up = 0;   // waits since a line showed a hang-up (0: none pending)
};
LocalLineWatch* g_local_line_watch = nullptr;

// Drivers answer most carrier asks from what they last saw; a key wait asks
// once a poll, a hundred times between two time-slice releases, and so does
// this wait once a look.
constexpr int kCarrierAsks = 100;

// The console's wait hook at a local line input: the caller's hang-up and
// IDLETIME end the door as at a key wait, a key reaching the console's queue
// restarts the idle count, and the wait itself is done here, on the local
// keyboard and the lines' hang-ups only, so the caller's unread keys never
// keep it awake.
int watch_caller_at_local_line(bool /*endless*/) {
    LocalLineWatch& w = *g_local_line_watch;
    const int outer_ms = w.outer != nullptr ? w.outer(false) : -1;
    if (con_keys_arrived() != w.keys_seen) {
        w.keys_seen = con_keys_arrived();
        w.idle.restart();
    }
    for (int i = 0; i < kCarrierAsks; ++i)
        if (!com_carrier()) door_carrier_lost();
    if (w.idle.expired()) idle_end();
    int ms = w.typing ? kTypingMs : kLookMs;
    // After a line showed a hang-up the drivers may still report the carrier
    // for a moment: the looks come soon, then ever later, until the usual pace.
    if (w.since_hang_up > 0) {
        ms = std::min(kRecheckMs << std::min(w.since_hang_up - 1, 6), kLookMs);
        w.since_hang_up = ms < kLookMs ? w.since_hang_up + 1 : 0;
    }
    if (outer_ms >= 0 && outer_ms < ms) ms = outer_ms;
    // A line whose hang-up showed in the last wait is not watched in this
    // one: while bytes are still unread before the end it would wake at once.
    const HangUpWake wake = lines_wait_for_hang_up(con_input_fd(), ms, !w.line_woke);
    if (wake == HangUpWake::kLine && w.since_hang_up == 0) w.since_hang_up = 1;
    w.line_woke = wake == HangUpWake::kLine;
    w.typing = wake == HangUpWake::kKeys;
    return 0;
}

}  // namespace

std::string door_read_local_line() {
    if (door_session.local_session) return con_read_line();
    LocalLineWatch watch;
    watch.outer = con_set_wait_hook(watch_caller_at_local_line);
    LocalLineWatch* const outer_watch = g_local_line_watch;
    g_local_line_watch = &watch;
    struct Restore {
        LocalLineWatch& w;
        LocalLineWatch* outer_watch;
        ~Restore() {
            con_set_wait_hook(w.outer);
            g_local_line_watch = outer_watch;
        }
    } restore{watch, outer_watch};
    return con_read_line();
}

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
