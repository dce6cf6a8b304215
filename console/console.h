#pragma once
// The PC text console: an 80x25 screen of cells, a window, the current
// attribute, keys with PC scan codes, line input, delay, clock, exit
// procedures and the Break key. Every program draws and reads through here;
// a back end (terminal, plain or headless) shows the model and supplies keys.
//
// Coordinates are 1-based and relative to the current window unless a
// function says otherwise.

#include <poll.h>

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;

// Text modes as the video BIOS numbers them; the console only shows mode 3.
inline constexpr int kModeColor80 = 3;

struct ConCell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;  // foreground bits 0-3, background bits 4-6, blink bit 7
};

struct ConClock {
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};

enum class ConBackend { kTerminal, kPlain, kHeadless };

// Start: picks the back end (WIREKIN_CONSOLE=plain|none, else terminal when
// stdin and stdout are terminals, else plain), replaces a graphics mode by
// 80x25 colour text, takes the attribute from the cell under the cursor
// (blink cleared) and makes the window the whole screen. Called once; every
// other operation calls it first if nobody has.
void con_init();
ConBackend con_backend();
// Forces the headless back end for the rest of the program (stdio doors).
void con_use_headless();

// Text mode.
int con_text_mode();
void con_set_text_mode(int mode);  // the window becomes the whole screen

// Window, inclusive, in screen coordinates; ignored unless the corners are
// ordered and on the screen. The cursor goes to the window's top left.
void con_window(int x1, int y1, int x2, int y2);
int con_window_left();
int con_window_top();
int con_window_right();
int con_window_bottom();

void con_clear_window();  // spaces in the current attribute, cursor to 1,1
void con_clear_eol();     // the cursor stays

void con_goto_xy(int x, int y);
int con_where_x();
int con_where_y();

// Foreground: the low four bits give the colour; 16 and up also set blink.
void con_text_color(int c);
void con_text_background(int c);  // 0 to 7
std::uint8_t con_text_attr();
void con_set_text_attr(std::uint8_t attr);

// Writes one byte: BEL sounds, BS moves left unless at the window's left
// edge (erasing nothing), CR to the left column, LF down with scrolling, any
// other byte is stored with the current attribute and the cursor advances,
// wrapping and scrolling inside the window.
void con_write_char(std::uint8_t c);
void con_write(std::string_view s);
void con_write_line(std::string_view s = {});  // s, then CR LF

// Keys: a plain key gives its character; an extended key gives 0 and keeps
// its scan code (console/scan_codes.h) for the next read.
bool con_key_pressed();       // never blocks
std::uint8_t con_read_key();  // waits
// How many key bytes have reached the key queue so far, from every keyboard
// the console has: a wait that must notice someone typing compares counts.
std::uint32_t con_keys_arrived();

// Line input: echo, at most 126 characters, the editing keys of the PC
// console (Backspace/Ctrl+S, Esc/Ctrl+A, Ctrl+D, Ctrl+F), Enter echoes CR LF.
std::string con_read_line();
// Reads a number the way a line-oriented number read does: blanks and empty
// lines are skipped and the next word is taken. Returns false (and 0) when
// the word is not a number; the rest of that line is dropped.
bool con_read_long(long& value);
bool con_read_real(double& value);
// Takes the next word of the pending line input, reading lines as needed.
std::string con_read_word();

// The program's share of every wait the console makes (a delay, a key
// wait, line input): the hook runs as the wait begins and gives how long the
// console may wait before running it again, in milliseconds (-1: no limit);
// the door kit flushes its lines there and asks to be called again while
// output is still queued. `endless` marks a key wait in a headless console,
// where no key can ever come: without a hook such a read ends the program as
// Break; with one that gives a time (0 or more), the read runs the hook over
// and over instead (the hook should wait a little), so a door whose caller
// is on standard input and output can notice the caller hanging up. Gives
// the hook it replaces.
using ConWaitHook = int (*)(bool endless);
ConWaitHook con_set_wait_hook(ConWaitHook hook);

// Waits like poll() up to timeout_ms (-1: no limit) for one of fds, and also
// wakes for Break or a termination signal however close to the wait it
// comes; those are acted on (as by every console operation) before and after
// the wait. Gives how many of fds are ready, 0 when the time is up, -1 with
// errno EINTR after a signal (or errno from a failed poll). Every wait of the
// program goes through here.
int con_wait(pollfd* fds, int count, int timeout_ms);
// The termination signal that has arrived (SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
// SIGUSR2), 0 if none: long work without waits asks at each record block.
int con_termination_signal();
// Acts now on Break or a termination signal that has come, as every console
// operation does first: for long work between console operations.
void con_act_on_signals();
// Break and the termination signals handled as the console handles them for
// a headless console too (a door whose caller is on standard input and
// output); signals someone else already handles stay theirs.
void con_take_signals();
// An async-signal-safe restore (terminal modes of a line) that every ending
// from inside a signal handler runs first: a termination signal that forces
// a hung ending, a crash, and every other signal whose default ends the
// process (console/con_signals.cpp has the table of what each signal does).
void con_add_signal_restore(void (*restore)());
// SIGHUP becomes the caller's hang-up (a line on standard input and output):
// it sets a flag and wakes the waits, and no longer ends the program.
void con_watch_hangup_signal();
bool con_hangup_signalled();
// For a signal handler: wakes the waits (write() on the wake-up pipe).
void con_wake_from_signal();

// Tests: every wait that watches nothing (a delay, a time-slice release with
// no line and no keyboard) calls sleep(ms) instead of sleeping, with -1 for
// a wait that has no end (a release with nothing due); nullptr gives the
// clock back.
using ConSleepFn = void (*)(int ms);
void con_set_sleep(ConSleepFn sleep);

void con_delay(int ms);  // sleeps; the screen stays flushed, Break stays live
ConClock con_clock();    // local time

// Exit procedures run when the program ends in any way, the last installed first.
using ConExitProc = void (*)();
void con_add_exit_proc(ConExitProc proc);
// Runs the exit procedures, restores the host terminal and ends the process.
[[noreturn]] void con_exit(int code);
// The code the program is ending with while its exit procedures run (given
// to con_exit, a run-time error, 128 + a termination signal); -1 otherwise,
// also when main returned.
int con_exit_code();

// Break: Ctrl+C sets the flag; the next console operation (or this call)
// discards waiting keys, writes ^C and a line end, and ends with exit code 255.
void con_check_break();
void con_request_break();  // Break without Ctrl+C (plain end of input); joins an ending under way

// True when Break or a termination signal has come and not yet been acted on
// (con_act_on_signals acts on it).
bool con_signal_pending();

// Speaker and cursor.
void con_beep();
int con_beep_count();  // BEL characters written since the start (for tests)
void con_cursor_visible(bool on);

// Sends every pending change to the host terminal now.
void con_flush();

// A descriptor that becomes readable when a key may be waiting (-1 if none),
// so that a wait for remote or local input can poll both at once.
int con_input_fd();
// The next moment the console has something to do with no input coming (a
// lone Esc becoming the Esc key), in monotonic nanoseconds; -1 when nothing
// is due, so a wait for input may sleep until input comes.
long long con_next_due_ns();

// The model, for the door kit's status row and for tests (screen coordinates).
ConCell con_cell(int x, int y);
std::string con_row_text(int y);  // the 80 characters of screen row y

// Queues key bytes ahead of the back end's own input (0 then a scan code for an
// extended key) as if typed; tests use it with the headless back end.
void con_feed_keys(std::string_view bytes);
// Blank screen, default window and attribute, no keys, no break, no exit
// procedures, no line-input history, no wait hook; from then on nothing
// really sleeps (see con_set_sleep) and con_slept_ms counts the waits.
void con_reset_for_tests();
long long con_slept_ms();
