#pragma once
// The door console: output to the remote caller and the local screen, key
// input from both sides, the door's clock, and display files. Every routine
// works on the global door_session; texts are cut to 255 characters as the
// door's counted strings hold them.

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/config/door_session.h"

// ---- Output -------------------------------------------------------------

// Sends s to the comm port, after a carrier test that ends the door when the
// carrier is gone. Callers skip it in local mode; it does not look itself.
void door_send_remote(std::string_view s);
// One character to both sides; the remote byte goes out without a carrier test.
void door_write_char(std::uint8_t c);
void door_write(std::string_view s);
// s, then CR LF, then the line count (and the page pause when it is on).
void door_write_line(std::string_view s = {});
void door_clear_screen();
void door_clear_eol();
void door_goto_xy(std::uint8_t x, std::uint8_t y);
// door_goto_xy(x, y) then door_clear_eol for every row y1..y2.
void door_clear_rows(std::uint8_t x, std::uint8_t y1, std::uint8_t y2);
// Colours: foreground 0-31 (16 up blinks), background 0-7; others are ignored.
void door_set_fore(std::uint8_t f);
void door_set_back(std::uint8_t b);
void door_set_color(std::uint8_t f, std::uint8_t b);
// Local screen colours only; remembered even when the console is in MONO.
void door_local_fore(std::uint8_t c);
void door_local_back(std::uint8_t c);
// The notice shown while the local display is switched off.
void door_local_off_notice();
// "<More>", one key, and the prompt erased again.
void door_more_prompt();

// Numbers written in the console's number formatting, width and decimals.
struct DoorFixed {
    long double value;
    int width;
    int decimals;
};
struct DoorInt {
    long long value;
    int width;
};
// Fixed-point: the value's exact decimal expansion rounded to 18 significant
// digits, that rounded to `decimals` (0 to 30) places, each time halves away
// from zero; right-aligned in width. No number reads "NAN", "INF" or "-INF".
inline DoorFixed door_fixed(long double value, int width = 0, int decimals = 0) {
    return {value, width, decimals};
}
inline DoorInt door_int(long long value, int width = 0) {
    return {value, width};
}
std::string door_format_fixed(long double value, int width, int decimals);
std::string door_format_int(long long value, int width);

// The formatted text stream bound to the door. It buffers up to 128
// characters and, at the end of every write statement (the end of the
// expression `door_output << a << b;`), hands each one to door_write as a
// one-character text.
class DoorOutput {
  public:
    class Statement {
      public:
        template <typename T>
        Statement(DoorOutput& out, const T& first) : out_(out) {
            *this << first;
        }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        ~Statement() { out_.flush(); }
        Statement& operator<<(std::string_view s) { return put(s); }
        Statement& operator<<(const char* s) { return put(s); }
        Statement& operator<<(char c) { return put(std::string_view(&c, 1)); }
        Statement& operator<<(int v) { return put(door_format_int(v, 0)); }
        Statement& operator<<(long v) { return put(door_format_int(v, 0)); }
        Statement& operator<<(long long v) { return put(door_format_int(v, 0)); }
        Statement& operator<<(unsigned v) { return put(door_format_int(v, 0)); }
        Statement& operator<<(unsigned long v) {
            return put(door_format_int(static_cast<long long>(v), 0));
        }
        Statement& operator<<(DoorInt v) { return put(door_format_int(v.value, v.width)); }
        Statement& operator<<(DoorFixed v) {
            return put(door_format_fixed(v.value, v.width, v.decimals));
        }

      private:
        Statement& put(std::string_view s) {
            out_.put(s);
            return *this;
        }
        DoorOutput& out_;
    };

    void open() { open_ = true; }
    void close() { flush(); }
    bool is_open() const { return open_; }
    // Adds characters; a full buffer is handed on before it overflows.
    void put(std::string_view s);
    // End of a write statement: every buffered character goes to door_write.
    void flush();

    template <typename T>
    Statement operator<<(const T& v) {
        return Statement(*this, v);
    }

  private:
    static constexpr int kBufferSize = 128;
    char buf_[kBufferSize] = {};
    int used_ = 0;
    bool open_ = false;
};
extern DoorOutput door_output;

// ---- Input and time keeping --------------------------------------------

// One key from either side; Ctrl+A and Ctrl+N are never handed out.
void door_read_key(std::uint8_t& key);
// The polling loop over the comm port and the local keyboard.
void door_wait_key(std::uint8_t& key);
// The console's line input on the local keyboard (the caller's keys stay
// unread), while a remote session's caller is still watched as at a key
// wait: carrier loss and IDLETIME end the door, and every key that reaches
// the console's key queue restarts the idle count.
std::string door_read_local_line();
// One local keystroke; function keys go to door_sysop_key, other extended keys are dropped.
void door_local_key(std::uint8_t& c);
// One remote character, raw, when one is waiting.
bool door_remote_key(std::uint8_t& c);
// "Carrier Dropped, returning to BBS." on the console, then exit code 0.
[[noreturn]] void door_carrier_lost();

// Elapsed time from start to now, allowing one midnight crossing.
DoorTime door_elapsed(const DoorTime& now, const DoorTime& start);
// Minutes left: time_adjust + time_left - whole elapsed minutes since start_time.
std::int16_t door_minutes_left();
// The door's clock: the console clock, or what a test put in its place.
DoorTime door_now();
using DoorClockFn = DoorTime (*)();
void door_set_clock(DoorClockFn clock);  // nullptr: the console clock again

// ---- Sysop controls (the status-line routines) ---------------------------

// Function key F1..F10 as number 1..10; c is the key handed back (0, or 3 after a chat).
void door_sysop_key(int number, std::uint8_t& c);
// The function keys door_sysop_key acts on, by number (Fn is n).
enum SysopKey : int {
    kSysopHelp = 1,
    kSysopChat = 2,
    kSysopMoreTime = 7,
    kSysopLessTime = 8,
    kSysopEject = 10,
};
// Refreshes the status row; called from the key wait while status_line_on is set.
void door_status_line();

// ---- Display files -----------------------------------------------------

// Shows the first run of lines of `name` that start with `letter`, to both
// sides; a name without a dot is chosen by graphics_mode.
void door_display_file(char letter, std::string_view name);
