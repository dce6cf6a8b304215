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

#include "lines/charset.h"
#include "lines/output_window.h"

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
    // window of room open (lines/output_window.h), the byte goes straight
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

// Milliseconds of a coarse monotonic clock that costs no system call.
long long line_clock_ms();
