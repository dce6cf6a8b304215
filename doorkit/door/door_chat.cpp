// Chat between the sysop and the caller in rows 19-24, echoed to both sides,
// with word wrap and one colour for each side's typing.

#include <string>

#include "console/console.h"
#include "doorkit/door/door.h"
#include "doorkit/door/door_status.h"

namespace {

constexpr std::uint8_t kPromptMark = 175;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kSysopColor = 11;   // light cyan
constexpr std::uint8_t kCallerColor = 14;  // yellow
constexpr int kWrapColumn = 75;
constexpr std::size_t kWordMax = 255;  // the word is a counted string

void write_char_text(std::uint8_t c) {
    const char ch = static_cast<char>(c);
    door_write(std::string_view(&ch, 1));
}

// The banner on row 19, rows 20-24 cleared, the prompt mark at row 20.
void open_chat_area() {
    door_goto_xy(1, 19);
    door_set_color(0, 6);
    door_write(" The SYSOP wants to chat with you.       [ESC] to exit.");
    door_clear_eol();
    door_set_color(7, 0);
    door_clear_rows(1, 20, 24);
    door_goto_xy(1, 20);
    write_char_text(kPromptMark);
    door_set_fore(kSysopColor);
}

// What the chat loop keeps between keys.
struct ChatState {
    bool remote_shown = false;  // side whose colour is current
    int space_column = 0;       // console column just after the last blank
    std::string word;           // characters typed since that blank
};

// Enter: a new line with the prompt mark, or a scroll from the last row.
void chat_enter(ChatState& st) {
    if (con_where_y() > 23) {
        door_chat_scroll(false);
    } else {
        write_char_text(10);
        if (con_where_y() == 22) door_chat_scroll(false);
        write_char_text(kPromptMark);
    }
    st.space_column = 0;
    st.word.clear();
}

// Past column 75 the line wraps; a word begun after a blank moves down whole.
void chat_wrap(const ChatState& st) {
    if (con_where_x() <= kWrapColumn) return;
    if (st.space_column == 0) {
        door_chat_scroll(true);
        return;
    }
    // Counted once: with the local display off the cursor only ever moves
    // right, and a loop on its column would never end.
    for (int n = con_where_x() - st.space_column; n > 0; --n) door_write("\b \b");
    door_chat_scroll(true);
    door_write(st.word);
}

// One key of the chat: colour of its side, echo, editing, wrap.
void chat_key(ChatState& st, std::uint8_t ch) {
    const bool remote = door_session.key_from_remote != 0;
    if (remote != st.remote_shown) {
        door_set_fore(remote ? kCallerColor : kSysopColor);
        st.remote_shown = remote;
    }
    write_char_text(ch);
    if (ch == kBackspace) {
        door_write(" \b");
        if (!st.word.empty()) st.word.pop_back();
    }
    if (ch == kEnter) chat_enter(st);
    if (ch != ' ' && ch != kBackspace && ch != kEnter && st.word.size() < kWordMax) {
        st.word.push_back(static_cast<char>(ch));
    }
    if (ch == ' ') {
        st.space_column = con_where_x();
        st.word.clear();
    }
    chat_wrap(st);
}

}  // namespace

void door_chat() {
    open_chat_area();
    ChatState st;
    // The ESC that ends the chat is not echoed: written, it would leave the
    // local ANSI interpreter and the caller's terminal waiting for the rest
    // of an escape sequence, which the next character would then end.
    for (;;) {
        std::uint8_t ch = 0;
        door_read_key(ch);
        if (ch == kEscape) break;
        chat_key(st, ch);
    }
    door_set_color(7, 0);
    door_clear_rows(1, 19, 24);
}

void door_chat_scroll(bool new_line) {
    if (con_where_y() == 24) {
        door_clear_rows(1, 19, 21);
        door_goto_xy(1, 19);
        write_char_text(kPromptMark);
    } else if (new_line) {
        door_write_line();
    }
    if (con_where_y() == 22) {
        door_clear_rows(1, 22, 24);
        door_goto_xy(1, 22);
    }
}
