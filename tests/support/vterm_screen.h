#pragma once
// A real terminal emulator (libvterm) for the tests: pending wrap, clamped
// moves, erases in the current background and scrolling as terminals do
// them. Colours come back as PC colour numbers.

#include <vterm.h>

#include <memory>
#include <string_view>

struct VtermCell {
    char32_t ch = ' ';  // a cell never written or erased reads as a space
    int fore = 7;       // PC colour 0 to 15; bold counts as bright
    int back = 0;       // PC colour 0 to 7
    bool blink = false;
};

class VtermScreen {
  public:
    // A UTF-8 terminal of the given size.
    explicit VtermScreen(int rows = 25, int cols = 80) : vt_(vterm_new(rows, cols), vterm_free) {
        vterm_set_utf8(vt_.get(), 1);
        screen_ = vterm_obtain_screen(vt_.get());
        vterm_screen_reset(screen_, 1);
    }

    void feed(std::string_view bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }

    // 0-based column and row.
    VtermCell cell(int x, int y) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{y, x}, &c);
        VtermCell out;
        if (c.chars[0] != 0) out.ch = c.chars[0];
        out.fore = c.attrs.bold ? 15 : 7;
        if (!VTERM_COLOR_IS_DEFAULT_FG(&c.fg) && VTERM_COLOR_IS_INDEXED(&c.fg)) {
            out.fore = pc_colour(c.fg.indexed.idx) | (c.attrs.bold ? 8 : 0);
        }
        if (!VTERM_COLOR_IS_DEFAULT_BG(&c.bg) && VTERM_COLOR_IS_INDEXED(&c.bg)) {
            out.back = pc_colour(c.bg.indexed.idx) & 7;
        }
        out.blink = c.attrs.blink != 0;
        return out;
    }

    // The cursor, 0-based; in a pending wrap it stays on the last column.
    int x() const { return cursor().col; }
    int y() const { return cursor().row; }

  private:
    static int pc_colour(int ansi) {
        constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        return kAnsiToPc[ansi & 7] | (ansi >= 8 && ansi < 16 ? 8 : 0);
    }
    VTermPos cursor() const {
        VTermPos p{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &p);
        return p;
    }

    std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
    VTermScreen* screen_ = nullptr;
};
