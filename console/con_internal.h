#pragma once
// State shared by the console's own files: the cell model, the key queue,
// the signal state and the back end that shows the model. Not for callers
// outside console/.

#include <poll.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <deque>
#include <string>

#include "console/console.h"

// The Break and termination flags the handlers set (con_signal_state.cpp),
// visible here so that every console operation tests them without a call.
namespace con_signal_flags {
extern std::atomic<int> g_break;
extern std::atomic<int> g_term;
}  // namespace con_signal_flags

inline bool con_signals_waiting() {
    return (con_signal_flags::g_break.load() | con_signal_flags::g_term.load()) != 0;
}

// A row's changed columns since the last frame, so a frame visits only them.
struct ConDirtyRow {
    bool dirty = false;
    int lo = 0;  // first changed column, 0-based
    int hi = 0;  // last changed column, 0-based
};

// The screen and everything the PC's console keeps with it. All coordinates
// in here are 0-based screen coordinates.
struct ConScreen {
    ConCell cells[kScreenRows][kScreenCols];
    ConDirtyRow dirty[kScreenRows];
    bool any_dirty = false;
    int left = 0, top = 0, right = kScreenCols - 1, bottom = kScreenRows - 1;
    int x = 0, y = 0;
    std::uint8_t attr = 0x07;
    int mode = kModeColor80;
    bool cursor_on = true;
    unsigned changes = 0;               // model changes since the back end last looked at the clock
    unsigned long long generation = 0;  // counts every change mark (attached consoles look)
    int beeps = 0;                      // BEL written and not yet sounded by the back end
    int beeps_total = 0;
};

extern ConScreen g_con;

// A row that shows nothing: blanks on the black background.
inline bool con_row_blank(const ConScreen& s, int y) {
    for (const ConCell& c : s.cells[y]) {
        if ((c.ch != ' ' && c.ch != 0 && c.ch != 0xFF) || (c.attr & 0x70) != 0) return false;
    }
    return true;
}

// Marks columns lo..hi of row y as changed.
inline void con_mark(int y, int lo, int hi) {
    ConDirtyRow& d = g_con.dirty[y];
    ++g_con.generation;
    if (!d.dirty) {
        d.dirty = true;
        d.lo = lo;
        d.hi = hi;
    } else {
        if (lo < d.lo) d.lo = lo;
        if (hi > d.hi) d.hi = hi;
    }
    g_con.any_dirty = true;
}

// The model's own operations, without the break check or the back end.
void model_reset();
void model_write_char(std::uint8_t c);
void model_scroll_up();
void model_fill(int y, int x1, int x2);  // spaces in the current attribute

// What shows the model and supplies keys. The headless back end does nothing.
class ConBackendOps {
  public:
    virtual ~ConBackendOps() = default;
    virtual ConBackend kind() const = 0;
    // Called now and then while the model changes; may draw a frame.
    virtual void tick() {}
    // Shows every change now.
    virtual void flush() {}
    // Moves waiting input into the key queue; waits up to timeout_ms (-1:
    // forever) when nothing is there. False at the end of input.
    virtual bool fill_keys(int timeout_ms) = 0;
    // Drops input that has not reached the key queue yet.
    virtual void discard_input() {}
    virtual int input_fd() const { return -1; }
    // When the back end must look at its input again without new bytes
    // (monotonic ns; -1: never).
    virtual long long next_due_ns() const { return -1; }
    // Leaves the host as it was found; the last screen stays visible.
    virtual void shutdown() {}
    // Hands the host over to someone else (a caller on standard input and
    // output) without showing anything more.
    virtual void abandon() { shutdown(); }
};

ConBackendOps* con_headless_backend();
ConBackendOps* con_plain_backend();
ConBackendOps* con_terminal_backend();  // null when the terminal cannot be used

extern ConBackendOps* g_backend;
// Set for the plain back end: receives every byte written, in order.
extern void (*g_char_sink)(std::uint8_t c);

// Keys typed and not yet read: plain bytes, or 0 followed by a scan code.
// Every byte put in is counted, whichever keyboard it came from, so that a
// wait can tell that someone typed (con_keys_arrived).
class KeyQueue {
  public:
    void push_back(std::uint8_t k) {
        keys_.push_back(k);
        ++arrived_;
    }
    bool empty() const { return keys_.empty(); }
    std::size_t size() const { return keys_.size(); }
    std::uint8_t front() const { return keys_.front(); }
    void pop_front() { keys_.pop_front(); }
    void clear() { keys_.clear(); }
    std::uint32_t arrived() const { return arrived_; }

  private:
    std::deque<std::uint8_t> keys_;
    std::uint32_t arrived_ = 0;
};
extern KeyQueue g_keys;

// What the signal handlers leave for the program (console/con_signal_state.cpp);
// every call is async-signal-safe.
bool con_sig_break_pending();
int con_sig_term_pending();  // the termination signal to act on, 0 if none
// A Break or termination signal has come: the first of an ending, one folded
// into it (within 3 s of its start), or one that must force the end now.
enum class ConEndingSignal { kFirst, kFolded, kForce };
ConEndingSignal con_sig_ending_signal(int sig);
// The program's ending begins (sig: the termination signal that ends it, or
// 0 with the exit code): the flags are cleared and from now on every Break or
// termination signal joins this ending or forces it.
void con_sig_ending_begins(int sig, int code);
// How a forced end ends: by this signal (0: none), or else with this code
// (-1: unknown, by the forcing signal).
int con_sig_forced_end_signal();
int con_sig_forced_end_code();
void con_sig_set_hangup();
void con_sig_reset_for_tests();
// The signal's default action from inside a handler (reset, unblock, raise);
// returns only when that action does not end the process (a stop).
void con_signal_default_action(int sig);
// The ending by a signal: its default action, which ends the process.
[[noreturn]] void con_end_by_signal(int sig);

// The wake-up pipe of the waits (made before the handlers are installed).
void con_wake_setup();
// con_wait with a timeout in nanoseconds (-1: none).
int con_wait_ns(pollfd* fds, int count, long long timeout_ns);
// A test has replaced the sleeping (con_set_sleep).
bool con_sleep_replaced();
// Runs the program's wait hook, once at a time; gives how long the wait may
// last before the next run (-1: no limit).
int con_run_wait_hook(bool endless);

// What con_exit_code reports; set just before the exit procedures run.
extern int g_exit_code;

// Called by every console operation: starts the console if nobody has and
// acts on Break or a termination signal.
void con_enter();
// Runs after a termination signal: exit procedures, restore, then the
// signal's own ending.
[[noreturn]] void con_terminate_by_signal(int sig);

// Signals of the plain and terminal back ends (Break, SIGTERM, SIGHUP).
void con_install_common_signals();
// The terminal back end's extra ones (Ctrl+Z, resume, resize).
void con_install_terminal_signals(void (*on_stop)(), void (*on_resume)(), void (*on_resize)());

// Attached consoles in the waits (con_attach.cpp): the descriptors to watch
// (fewer than room) with the wait shortened to the next frame or deadline,
// then the service of what poll found; true when keys came.
bool con_attach_serving();
int con_attach_poll_fds(pollfd* fds, int room, long long& timeout_ns);
bool con_attach_serve(const pollfd* fds, int count);
// A look at the consoles without waiting: frames due, keys, output.
void con_attach_pump();

// Lets the model grow a frame when enough changed since the last look.
inline void con_changed() {
    if (++g_con.changes >= 256) {
        g_con.changes = 0;
        g_backend->tick();
        con_attach_pump();
    }
}

// Line input's state: the previous line (for Ctrl+D and Ctrl+F) and the
// unread rest of the line that number reading took a word from.
void con_line_reset();

// Exit procedures: each runs once, the last installed first.
void con_run_exit_procs();
void con_clear_exit_procs();
// Shows the last frame and restores the host, once.
void con_shut_down();
void con_register_at_exit();
void con_reinstall_stop_handler();
