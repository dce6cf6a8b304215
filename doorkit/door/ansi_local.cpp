// The local ANSI interpreter: collecting sequences and writing text to the
// console.

#include "doorkit/door/ansi_local.h"

#include <array>
#include <cassert>

#include "console/console.h"

// Byte-at-a-time interpreter over the console; sequences are collected until
// a terminator and then executed as a whole.

AnsiLocalState ansi_state;

namespace {

constexpr std::uint8_t kEsc = 27;

// What a byte is to the interpreter: acted on anywhere (FF, tab, ESC), the
// end of a collected sequence (A B C D H J K f k m s u, Ctrl-N), CR, or plain.
enum ByteClass : std::uint8_t { kPlain, kAnywhere, kTerminator, kCarriageReturn };

constexpr std::array<ByteClass, 256> kClass = [] {
    std::array<ByteClass, 256> t{};
    for (int b : {12, 9, 27}) t[static_cast<std::size_t>(b)] = kAnywhere;
    for (char b : std::string_view("ABCDHJKfkmsu\x0e"))
        t[static_cast<std::uint8_t>(b)] = kTerminator;
    t[13] = kCarriageReturn;
    return t;
}();

// Stores a byte unless the sequence already holds 255.
void collect(std::uint8_t b) {
    auto& bytes = ansi_state.ansi_sequence.bytes;
    if (bytes[0] < 255) {
        ++bytes[0];
        bytes[bytes[0]] = b;
    }
}

void clear_sequence() {
    ansi_state.ansi_sequence.bytes[0] = 0;
}

// A tab always writes at least one space and stops at a column that is a
// multiple of 8; the bound keeps a window narrower than 8 columns from looping.
void write_tab() {
    for (int n = 0; n < kScreenCols + 8; ++n) {
        con_write_char(' ');
        if (con_where_x() % 8 == 0) return;
    }
}

}  // namespace

void ansi_reset() {
    ansi_state.in_escape = false;
    clear_sequence();
    ansi_state.bold = false;
    ansi_state.blink = false;
}

// Outside a sequence nothing is collected.
static void check_sequence() {
    assert(ansi_state.in_escape || ansi_state.ansi_sequence.bytes[0] == 0);
}

void ansi_local_char(std::uint8_t b) {
    AnsiLocalState& st = ansi_state;
    check_sequence();
    if (b == 12) return con_clear_window();
    if (b == 9) return write_tab();
    if (b == kEsc) {
        st.in_escape = true;
        st.esc_pending = true;
        return;
    }
    if (!st.in_escape) return con_write_char(b);
    if (st.esc_pending && b != '[') {
        // The ESC started no sequence: it is shown itself and the byte is dropped.
        st.bold = false;
        st.blink = false;
        st.in_escape = false;
        clear_sequence();
        return con_write_char(kEsc);
    }
    st.esc_pending = false;
    collect(b);
    if (b == 13) {
        st.in_escape = false;
        clear_sequence();
    } else if (kClass[b] == kTerminator) {
        st.in_escape = false;
        ansi_execute(st.ansi_sequence);
        clear_sequence();
    }
    check_sequence();
}

void ansi_local_string(std::string_view text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        if (ansi_state.in_escape) {
            // Parameter bytes of a sequence under way are only collected.
            if (!ansi_state.esc_pending && kClass[*p] == kPlain) {
                collect(*p++);
            } else if (ansi_state.esc_pending && *p == '[') {
                ansi_state.esc_pending = false;
                collect(*p++);
            } else {
                ansi_local_char(*p++);
            }
            continue;
        }
        // Plain text up to the next byte the interpreter acts on goes out as one run.
        const auto* run = p;
        while (p < end && kClass[*p] != kAnywhere) ++p;
        if (p > run) {
            con_write(std::string_view(reinterpret_cast<const char*>(run),
                                       static_cast<std::size_t>(p - run)));
        }
        if (p < end && *p == kEsc) {
            ansi_state.in_escape = true;
            ansi_state.esc_pending = true;
            ++p;
        } else if (p < end) {
            ansi_local_char(*p++);
        }
    }
}
