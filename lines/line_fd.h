#pragma once
// The line over file descriptors that every VESTRA_COM<n> kind opens to:
// serial devices and terminals, standard input/output, handed-over
// descriptors and TCP sockets. Only line_open and tests construct it.

#include <termios.h>

#include <cstdint>
#include <string>

#include "common/unique_fd.h"
#include "lines/line.h"
#include "lines/line_charset.h"
#include "lines/telnet.h"

// How the line knows the caller is there.
enum class CarrierSource : std::uint8_t {
    kModemLines,  // a serial device: DCD through TIOCMGET
    kPeerOpen,    // a terminal without modem lines (a pty): its other side is open
    kStream,      // a socket, pipe or standard input: until end of input
};

enum class TelnetMode : std::uint8_t { kNone, kAnswer, kOffer };

struct FdLineSetup {
    int in_fd = -1;
    int out_fd = -1;
    bool owns_fds = false;         // the line owns the descriptors: closed at close
    bool is_socket = false;        // writes use send() without SIGPIPE
    bool ends_connection = false;  // our own TCP connection: shut down in order at close
    bool is_terminal = false;      // put in raw mode, restored at close and exit
    bool is_device = false;        // a serial device: speed and framing apply
    bool watch_sighup = false;     // standard input: SIGHUP is carrier loss
    CarrierSource carrier = CarrierSource::kStream;
    TelnetMode telnet = TelnetMode::kNone;
};

class FdLine : public Line {
  public:
    explicit FdLine(const FdLineSetup& setup);
    ~FdLine() override;
    FdLine(const FdLine&) = delete;
    FdLine& operator=(const FdLine&) = delete;

    // Raw mode for a terminal; false (with errno) when termios refuses.
    bool make_raw();

    std::size_t read(std::uint8_t* buf, std::size_t n) override;
    bool has_buffered_input() const override { return in_pos_ < in_.size(); }
    void poll_input() override;
    void read_ahead(std::size_t keep) override;
    void write(const std::uint8_t* buf, std::size_t n) override;
    bool write_byte(std::uint8_t b) override;
    void flush() override;
    bool clear_to_send() const override;
    void wait_writable(int ms) override;
    std::size_t queued() const override { return pending(); }
    long long output_moved_ms() const override { return moved_ms_; }
    void hang_up() override { lose_carrier(); }
    bool carrier() override;
    int poll_fd() const override;
    void set_speed(std::int32_t bps, int data_bits, char parity, int stop_bits) override;
    bool is_serial_device() const override { return setup_.carrier == CarrierSource::kModemLines; }
    void close() override;
    void set_charset(LineCharset setting) override;
    LineCharset charset() const override { return charset_.charset(); }
    bool charset_detected() const override { return charset_.detected(); }

    // Restores a terminal line's modes (the exit handler calls this).
    void restore_terminal();

    bool output_queued() const override { return pending() != 0 && !gone_ && !closed_; }

  private:
    // The bytes queued: out_ without the window's unused room.
    std::size_t pending() const { return window_.queued(out_); }
    // The window (see Line::put_fast) lives at the end of out_; everything
    // that uses out_ closes it first, giving back the room not used and
    // counting the bytes put as the writes and carrier asks they stand for.
    void close_window() {
        if (window_.is_open()) take_back_window();
    }
    void take_back_window();
    // One more write: true for the one that looks at the clock.
    bool count_write() {
        if (--writes_left_ > 0) return false;
        writes_left_ = kPerLook;
        return true;
    }
    bool window_kind(WindowKind& kind) const;
    void open_window();
    void lose_carrier();
    bool write_some();
    void flush_for(int ms);
    void wait_below_hard_limit();
    void drain_for_close();
    void shut_down_connection();
    bool hung_up_by_signal() const;  // standard input's SIGHUP
    bool check_modem_lines();
    void check_hangup();
    void probe_charset();
    // One non-blocking read of at most max bytes; gives how many came.
    std::size_t read_input(std::size_t max);

    FdLineSetup setup_;
    TelnetFilter filter_;
    LineTranslation charset_;
    std::string in_;
    std::size_t in_pos_ = 0;
    std::string out_;                              // bytes for the wire, framing applied
    static constexpr std::size_t kFlushAt = 8192;  // a full queue goes out at once
    std::size_t flush_at_ = kFlushAt;  // the queue goes to the descriptor once it holds this much
    long long out_since_ms_ = 0;
    long long moved_ms_ = 0;  // when output last moved (see Line::output_moved_ms)
    long long checked_ms_ = -1000;
    // Drivers ask for the carrier and write with every byte they send: the
    // clock is read only every kPerLook-th time.
    static constexpr int kPerLook = 64;
    int carrier_asks_left_ = 0;   // asks answered from dcd_ before the next look
    int writes_left_ = kPerLook;  // writes until the next look at the clock
    bool gone_ = false;
    bool dcd_ = true;
    bool closed_ = false;
    bool raw_ = false;
    termios saved_{};
    // The descriptors of setup_ when the line owns them: a device, a socket
    // of its own or an fd:N handed to the door; never standard input and
    // output, which stay open for the console.
    UniqueFd owned_in_;
    UniqueFd owned_out_;
};
