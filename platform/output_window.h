#pragma once
// The output window: room a line holds open at the end of its queue, so that
// a byte the drivers send one at a time goes in without a call. Each byte is
// looked up in a table of what goes on the wire for it (itself on a plain
// line, its UTF-8 form on a ,utf8 line); a byte the table leaves out, or one
// past the window's count, is to take the line's usual way.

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
const WindowCodes& window_codes(WindowKind kind);
// The most bytes one code of the kind puts.
constexpr std::size_t window_code_max(WindowKind kind) {
    return kind == WindowKind::kUtf8 ? 3 : 1;
}

class OutputWindow {
  public:
    // One byte into the window; false when it is to go the usual way.
    bool put(std::uint8_t b) {
        if (puts_left_ == 0) return false;
        const WindowCode code = (*codes_)[b];
        if (code.len == 0) return false;
        --puts_left_;
        std::memcpy(next_, &code, sizeof code);  // the bytes past len land in the spare room
        next_ += code.len;
        return true;
    }

    // Opens at the end of the line's queue for at most puts bytes of the
    // kind: the room for their codes, and the spare room the last code's
    // whole copy may reach into.
    void open(std::string& queue, std::size_t puts, WindowKind kind) {
        from_ = queue.size();
        queue.resize(from_ + puts * window_code_max(kind) + sizeof(WindowCode) - 1);
        codes_ = &window_codes(kind);
        start_ = next_ = reinterpret_cast<std::uint8_t*>(queue.data() + from_);
        end_ = reinterpret_cast<std::uint8_t*>(queue.data() + queue.size());
        puts_ = puts_left_ = puts;
    }
    bool is_open() const { return end_ != nullptr; }
    // The bytes of the queue that are queued: without the room not used
    // (all of them while no window is open).
    std::size_t queued(const std::string& queue) const {
        return queue.size() - static_cast<std::size_t>(end_ - next_);
    }

    // Closes the window, giving the queue back the room not used; gives how
    // many bytes were put, each of which counts as one write of the line
    // and one ask of its carrier.
    std::size_t close(std::string& queue) {
        const std::size_t put = puts_ - puts_left_;
        queue.resize(from_ + static_cast<std::size_t>(next_ - start_));
        start_ = next_ = end_ = nullptr;
        puts_ = puts_left_ = 0;
        return put;
    }

  private:
    const WindowCodes* codes_ = &window_codes(WindowKind::kPlain);
    std::uint8_t* start_ = nullptr;
    std::uint8_t* next_ = nullptr;
    std::uint8_t* end_ = nullptr;
    std::size_t from_ = 0;  // where the window starts in the queue
    std::size_t puts_ = 0;
    std::size_t puts_left_ = 0;
};
