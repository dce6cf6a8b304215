#pragma once
// The output window: room a line holds open at the end of its queue, so that
// a byte the drivers send one at a time goes in without a call. A plain
// line's bytes go in as they are; on a ,utf8 line a byte is looked up in a
// table of what goes on the wire for it (the upper codes' UTF-8 forms). A
// byte the table leaves out, or one past the window's count, is to take the
// line's usual way.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// What the window puts on the wire for one byte: len bytes (1 to 3), or
// nothing when len is 0 and the byte takes the usual way.
struct WindowCode {
    std::array<std::uint8_t, 3> bytes;
    std::uint8_t len;
};
static_assert(sizeof(WindowCode) == 4);
using WindowCodes = std::array<WindowCode, 256>;

// The tables: every byte as itself; every byte but telnet's IAC (which the
// framing doubles); and a ,utf8 line's, with 80h-FFh as their glyphs' UTF-8
// forms and ESC left out, since the translation watches for a clear.
enum class WindowKind : std::uint8_t { kPlain, kTelnet, kUtf8 };
// Indexed by WindowKind; made before main, as the lines are opened after.
extern const std::array<WindowCodes, 3> kWindowCodes;
// The most bytes one code of the kind puts.
constexpr std::size_t window_code_max(WindowKind kind) {
    return kind == WindowKind::kUtf8 ? 3 : 1;
}

class OutputWindow {
  public:
    // One byte into the window; false when it is to go the usual way. The
    // bytes that pass as they are (see set_passing: every byte of a plain
    // line) cost one compare; the others go through the table.
    bool put(std::uint8_t b) {
        if (next_ == end_) return false;
        if (static_cast<std::uint8_t>((b ^ flip_) - shift_) < limit_) [[likely]] {
            *next_++ = b;
            return true;
        }
        return put_coded(b);
    }

    // Opens at the end of the line's queue for at most puts bytes of the
    // kind: the room for their codes, and the spare room the last code's
    // whole copy may reach into.
    void open(std::string& queue, std::size_t puts, WindowKind kind) {
        from_ = queue.size();
        const bool coded = kind == WindowKind::kUtf8;
        queue.resize(from_ +
                     (coded ? puts * window_code_max(kind) + sizeof(WindowCode) - 1 : puts));
        codes_ = &kWindowCodes[static_cast<std::size_t>(kind)];
        set_passing(kind);
        start_ = next_ = reinterpret_cast<std::uint8_t*>(queue.data() + from_);
        end_ = start_ + puts;
        room_end_ = reinterpret_cast<std::uint8_t*>(queue.data() + queue.size());
        puts_ = puts;
    }
    bool is_open() const { return start_ != nullptr; }
    // The bytes of the queue that are queued: without the room not used
    // (all of them while no window is open).
    std::size_t queued(const std::string& queue) const {
        return queue.size() - static_cast<std::size_t>(room_end_ - next_);
    }

    // Closes the window, giving the queue back the room not used; gives how
    // many bytes were put, each of which counts as one write of the line
    // and one ask of its carrier.
    std::size_t close(std::string& queue) {
        const std::size_t put = puts_ - static_cast<std::size_t>(end_ - next_);
        queue.resize(from_ + static_cast<std::size_t>(next_ - start_));
        start_ = next_ = end_ = room_end_ = nullptr;
        puts_ = 0;
        return put;
    }

  private:
    // A byte at or above the limit: its code from the table, copied whole.
    // The end moves on with every byte a code adds beyond one, so that the
    // window still ends after its count of bytes put.
    bool put_coded(std::uint8_t b) {
        const WindowCode code = (*codes_)[b];
        if (code.len == 0) return false;
        std::memcpy(next_, &code, sizeof code);  // the bytes past len land in spare room
        next_ += code.len;
        end_ += code.len - 1;
        return true;
    }

    // Which bytes go in as they are: those whose (b ^ flip_) - shift_ (as a
    // byte) is below limit_. Plain: every byte; telnet: all but FFh; UTF-8:
    // ASCII but ESC, which the flip takes to 0 and the shift to FFh, while
    // 80h-FFh land at 7Fh and above.
    void set_passing(WindowKind kind) {
        flip_ = kind == WindowKind::kUtf8 ? 0x1B : 0;
        shift_ = kind == WindowKind::kUtf8 ? 1 : 0;
        limit_ = kind == WindowKind::kPlain ? 0x100 : kind == WindowKind::kTelnet ? 0xFF : 0x7F;
    }

    std::uint8_t* next_ = nullptr;
    std::uint8_t* end_ = nullptr;  // next_ here: as many bytes put as the window allows
    unsigned limit_ = 0;
    std::uint8_t flip_ = 0;
    std::uint8_t shift_ = 0;
    const WindowCodes* codes_ = nullptr;  // set by open: put_coded needs an open window
    std::uint8_t* start_ = nullptr;
    std::uint8_t* room_end_ = nullptr;
    std::size_t from_ = 0;  // where the window starts in the queue
    std::size_t puts_ = 0;
};
