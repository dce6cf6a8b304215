#pragma once
// A line: the byte stream with a carrier that a serial port, the FOSSIL
// service and the DigiDriver service run over. Port n (1 = COM1) uses the
// line named by VESTRA_COM<n>: a device path, "stdio", "fd:N",
// "listen:HOST:PORT" or "connect:HOST:PORT", TCP ones optionally ",raw",
// any of them with the caller's character set: ",cp437", ",utf8", ",detect".
//
// Reads never block. Writes are buffered and go out at every wait (flush),
// when the buffer grows large, and at close, so a byte costs no system call.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/charset.h"
#include "platform/output_window.h"

// Undelivered input a line holds for its driver: about 23 s at 115200 bps.
inline constexpr std::size_t kLineReadAheadBytes = 256 * 1024;

class Line {
  public:
    virtual ~Line() = default;

    // Copies up to n received bytes (data only, telnet framing removed) into
    // buf and gives how many; 0 when nothing has arrived.
    virtual std::size_t read(std::uint8_t* buf, std::size_t n) = 0;
    // Received bytes are waiting in the line's own buffer (no system call).
    virtual bool has_buffered_input() const = 0;
    // Looks at the descriptor for new input now (one non-blocking read).
    virtual void poll_input() = 0;
    // Reads what the descriptor holds now, keeping at most keep bytes
    // buffered and dropping what comes beyond them, so that the end of the
    // caller's stream is seen behind a backlog (the drivers' receive looks
    // call it with kLineReadAheadBytes).
    virtual void read_ahead(std::size_t /*keep*/) {
        if (!has_buffered_input()) poll_input();
    }

    // Queues bytes for the caller; nothing is lost while the carrier holds.
    virtual void write(const std::uint8_t* buf, std::size_t n) = 0;
    // Hands queued bytes to the descriptor, as far as it takes them now.
    virtual void flush() = 0;
    // Queued output is below the high-water mark (the line's CTS).
    virtual bool clear_to_send() const = 0;
    // Waits up to ms for the descriptor to take more output, then flushes.
    // Every output wait of the line and the drivers pauses here.
    virtual void wait_writable(int /*ms*/) { flush(); }
    // Bytes are queued that the descriptor has not taken yet.
    virtual bool output_queued() const { return false; }
    // Bytes queued and not yet handed to the descriptor.
    virtual std::size_t queued() const { return 0; }
    // line_clock_ms() when output last moved: the descriptor took bytes, or
    // bytes were queued while nothing was.
    virtual long long output_moved_ms() const { return 0; }
    // The caller is taken as gone (a stall rule): no carrier, queue dropped.
    virtual void hang_up() {}

    // The caller is there: DCD, an open peer, no end of input.
    virtual bool carrier() = 0;
    // A descriptor that becomes readable when input arrives (-1 if none).
    virtual int poll_fd() const = 0;

    // Speed and framing as the driver programmed them; only device lines
    // (serial devices and terminals) apply them, through termios.
    virtual void set_speed(std::int32_t /*bps*/, int /*data_bits*/, char /*parity*/,
                           int /*stop_bits*/) {}
    // A serial device with modem lines: its bytes come no faster than its
    // speed, which the UART model then paces receive at; other lines (a
    // socket has no line speed) are paced at 115200 bps.
    virtual bool is_serial_device() const { return false; }

    // Flushes (with a short bound) and releases the descriptor; the line
    // has no carrier afterwards.
    virtual void close() = 0;

    // The caller's character set, from the value's suffix (line_open sets
    // it before anything else is written); kDetect sends the probe and waits
    // for the terminal's answer, at most about a second.
    virtual void set_charset(LineCharset /*setting*/) {}
    // The character set in use: kCp437 or kUtf8.
    virtual LineCharset charset() const { return LineCharset::kCp437; }
    // The character set was found by the probe of a ,detect line.
    virtual bool charset_detected() const { return false; }

    // One byte, as the drivers send them; a line may take it a quicker way.
    // Gives clear_to_send() afterwards, which every driver asks next.
    virtual bool write_byte(std::uint8_t b) {
        write(&b, 1);
        return clear_to_send();
    }

    // The quickest way for one byte, without a call: while the line holds a
    // window of room open (platform/output_window.h), the byte goes straight
    // into the queue, as itself or, on a ,utf8 line, as its UTF-8 form;
    // false when the byte is to go the usual way (write_byte). A line opens
    // a window only while its carrier holds, its queue is below its marks
    // with no look at the clock due, and no received byte waits, so a byte
    // put here leaves carrier() and clear_to_send() true and
    // has_buffered_input() false, and counts as one ask of each.
    bool put_fast(std::uint8_t b) { return window_.put(b); }

  protected:
    OutputWindow window_;
};

// Opens a line from a VESTRA_COM<n> value; on failure gives nullptr and sets
// error to the reason (for example "connection refused").
std::unique_ptr<Line> line_open(std::string_view value, std::string& error);

// The line of port n (1 to 8), opened from VESTRA_COM<n> when first asked
// for (unset: /dev/ttyS<n-1>). A line that cannot be opened gives nullptr;
// the message naming the variable and the reason goes to standard error
// (after the terminal is restored when standard error is the terminal).
namespace line_registry {
// Port n's line once it is open (nullptr before, and for a line that could
// not be opened): the stand-ins ask for it with every byte.
inline Line* open_lines[9] = {};
Line* line_for_port_slow(int n);
}  // namespace line_registry
inline Line* line_for_port(int n) {
    if (n >= 1 && n <= 8) [[likely]]
        if (Line* line = line_registry::open_lines[n]) return line;
    return line_registry::line_for_port_slow(n);
}
// The line of port n if it is already open, without opening it.
Line* line_if_open(int n);
// The value VESTRA_COM<n> names (the default device when unset).
std::string line_value_for_port(int n);
// What the probe of port n's ,detect line found, "utf8" or "cp437", for the
// door log; empty when the line is not open or its value names the set.
std::string_view line_detected_charset(int n);

// The line of port n when VESTRA_COM<n> is unset, in place of the device:
// a value such as "fd:7" for the handle a drop file names. Empty: the device.
void line_set_fallback(int n, std::string value);
std::string line_fallback(int n);
// VESTRA_COM<n> is in the environment (it then wins over any fallback).
bool line_value_set_explicitly(int n);
// The descriptor was handed to the program at start and can carry a caller
// both ways (a connected stream socket, or a terminal open for reading and
// writing); otherwise false with the reason, which names the descriptor: not
// open, a pipe, a listening socket, a file, a directory, a device that is no
// terminal.
bool line_handle_usable(int fd, std::string& reason);

// Puts a line in place of port n's (tests: a scripted line); nullptr forgets
// it, so the next line_for_port opens from the environment again. UART n
// lets go of the old line and takes port n's line at its next access.
void line_set_for_port(int n, std::unique_ptr<Line> line);

// Every open line: flush output (the waits call this).
void lines_flush_all();
// The lines' part in the console's waits (a delay, local line input): flushes
// them and gives how soon to look again (milliseconds; -1 when no output is
// left queued), since a descriptor that is full now takes more later.
int lines_flush_and_watch();
// Waits up to ms for a line whose queue is above its high-water mark to
// take more, so a spin-wait on CTS does not spin the CPU.
void lines_wait_output(int ms);
// For the output waits (platform/output_wait.h): when output last moved on
// the open lines that hold some (now_ms when none does); the stall rules over
// them, ending every caller they find dead (true when one was); and a pause of
// up to ms for a line that holds output to take more.
long long lines_output_moved_ms(long long now_ms);
bool lines_end_stalled_callers(long long since_ms, long long now_ms);
void lines_wait_moving(int ms);
// Some open line has buffered input (no system call).
bool lines_have_buffered_input();
// For an idle wait: flushes the lines and gives how long the wait may sleep
// before they need a look that no descriptor of theirs would wake it for
// (milliseconds; -1: none): bytes already taken in, output still queued, a
// serial device's carrier (DCD gives no descriptor event).
int lines_idle_limit_ms();
// Descriptors of the open lines to poll for input; gives how many were
// stored in fds (at most max).
int lines_poll_fds(int* fds, int max);
// Some VESTRA_COM<n> is "stdio": a caller takes standard input and output.
bool lines_use_stdio();
// Waits up to timeout_ms for a key on key_fd (-1: none), a signal or, when
// watch_lines, a line whose caller hung up; the bytes a caller sent do not
// end the wait. Gives what ended it: the time or a signal, key_fd, or a
// line's hang-up (or error).
enum class HangUpWake { kNothing, kKeys, kLine };
HangUpWake lines_wait_for_hang_up(int key_fd, int timeout_ms, bool watch_lines);
// A program whose caller is on standard input and output (some
// VESTRA_COM<n> is "stdio") keeps its local console headless; called at
// program start, before the console is first used.
void lines_prepare_console();
// The message of the first line that could not be opened ("Cannot open the
// line of COM1: VESTRA_COM1=...: reason"); empty while none has failed.
const std::string& lines_open_failure();
// Closes every line (also done at exit).
void lines_close_all();

// Milliseconds of a coarse monotonic clock that costs no system call.
long long line_clock_ms();

// A line for tests: the test pushes the caller's bytes and sets the carrier,
// and reads back what the program wrote. It has no descriptor.
class ScriptedLine : public Line {
  public:
    void push_input(std::string_view bytes) { input_.append(bytes); }
    void set_carrier(bool on) { carrier_ = on; }
    void set_cts(bool on) { cts_ = on; }
    // Everything written so far (flushed or not), and then forgotten.
    std::string take_output();
    const std::string& output() const { return output_; }
    std::size_t flush_count() const { return flushes_; }
    bool closed() const { return closed_; }
    std::int32_t speed() const { return speed_; }
    int data_bits() const { return data_bits_; }
    char parity() const { return parity_; }
    int stop_bits() const { return stop_bits_; }

    std::size_t read(std::uint8_t* buf, std::size_t n) override;
    bool has_buffered_input() const override { return !input_.empty(); }
    void poll_input() override {}
    void write(const std::uint8_t* buf, std::size_t n) override;
    void flush() override { ++flushes_; }
    bool clear_to_send() const override { return cts_; }
    bool carrier() override { return carrier_ && !closed_; }
    void hang_up() override { carrier_ = false; }
    int poll_fd() const override { return -1; }
    void set_speed(std::int32_t bps, int data_bits, char parity, int stop_bits) override;
    void close() override { closed_ = true; }

  private:
    std::string input_;
    std::string output_;
    bool carrier_ = true;
    bool cts_ = true;
    bool closed_ = false;
    std::size_t flushes_ = 0;
    std::int32_t speed_ = 0;
    int data_bits_ = 0;
    char parity_ = 0;
    int stop_bits_ = 0;
};
