// Incremental drawing. A frame visits only the rows the model marked, skips
// cells the terminal already shows, and writes short gaps through rather than
// moving the cursor over them.

#include "console/term_render.h"

#include <algorithm>
#include <cstring>

#include "console/cp437.h"

namespace {

constexpr int kMaxGap = 4;  // unchanged cells cheaper to rewrite than to jump over

bool same(ConCell a, ConCell b) {
    return a.ch == b.ch && a.attr == b.attr;
}

}  // namespace

void TermRenderer::resize(int rows, int cols) {
    rows_ = std::max(rows, 1);
    cols_ = std::max(cols, 1);
    full_ = true;
}

void TermRenderer::move(int x, int y, std::string& out) {
    if (cur_x_ == x && cur_y_ == y) return;
    caps_.cup(out, y, x);
    cur_x_ = x;
    cur_y_ = y;
}

// Leaving blink or a bright foreground drawn with bold needs a reset; a
// terminal model that keeps bold after 9x codes needs one for brightness too.
void TermRenderer::set_attr(std::uint8_t a, std::string& out) {
    if (attr_ == a) return;
    const int old = attr_;
    const bool reset = old < 0 || ((old & 0x80) && !(a & 0x80)) || ((old & 0x08) && !(a & 0x08));
    if (reset) {
        out += caps_.sgr0;
        if (caps_.bright_by_bold && (a & 0x08)) out += caps_.bold;
        if (a & 0x80) out += caps_.blink;
        out += caps_.fg[a & 0x0F];
        out += caps_.bg[(a >> 4) & 0x07];
    } else {
        if (caps_.bright_by_bold && (a & 0x08) && !(old & 0x08)) out += caps_.bold;
        if ((a & 0x80) && !(old & 0x80)) out += caps_.blink;
        if ((a & 0x0F) != (old & 0x0F)) out += caps_.fg[a & 0x0F];
        if ((a & 0x70) != (old & 0x70)) out += caps_.bg[(a >> 4) & 0x07];
    }
    attr_ = a;
}

void TermRenderer::put_cell(int x, int y, ConCell c, std::string& out) {
    move(x, y, out);
    set_attr(c.attr, out);
    out += cp437_utf8(c.ch);
    shown_[y][x] = c;
    valid_[y][x] = true;
    // In the last column the terminal holds the cursor in a pending wrap.
    cur_x_ = x + 1 < cols_ ? x + 1 : -1;
}

void TermRenderer::draw_row(const ConScreen& screen, int y, int lo, int hi, std::string& out) {
    int x = lo;
    while (x <= hi) {
        const ConCell c = screen.cells[y][x];
        if (valid_[y][x] && same(shown_[y][x], c)) {
            ++x;
            continue;
        }
        // Bridge a short run of unchanged cells when the cursor is just before it.
        if (cur_y_ == y && cur_x_ >= 0 && cur_x_ < x && x - cur_x_ <= kMaxGap) {
            for (int g = cur_x_; g < x; ++g) {
                if (!valid_[y][g]) break;
                put_cell(g, y, shown_[y][g], out);
            }
        }
        put_cell(x, y, c, out);
        ++x;
    }
}

void TermRenderer::place_cursor(const ConScreen& screen, std::string& out) {
    const bool inside = screen.x < cols_ && screen.y < rows_;
    const int want = screen.cursor_on && inside ? 1 : 0;
    if (inside) move(screen.x, screen.y, out);
    if (want != cursor_vis_) {
        out += want ? caps_.cnorm : caps_.civis;
        cursor_vis_ = want;
    }
}

void TermRenderer::frame(ConScreen& screen, std::string& out) {
    const std::size_t start = out.size();
    if (full_) {
        if (first_) {
            // Push what the terminal showed up into its scrollback.
            caps_.cup(out, rows_ - 1, 0);
            out.append(static_cast<std::size_t>(rows_), '\n');
            first_ = false;
        }
        out += caps_.sgr0;
        out += caps_.clear;
        attr_ = -1;
        cur_x_ = cur_y_ = -1;
        std::memset(valid_, 0, sizeof valid_);
    }
    const int vis_rows = std::min(rows_, kScreenRows);
    const int vis_cols = std::min(cols_, kScreenCols);
    for (int y = 0; y < kScreenRows; ++y) {
        ConDirtyRow& d = screen.dirty[y];
        if (y < vis_rows && (d.dirty || full_)) {
            const int lo = full_ ? 0 : d.lo;
            const int hi = std::min(full_ ? kScreenCols - 1 : d.hi, vis_cols - 1);
            draw_row(screen, y, lo, hi, out);
        }
        d.dirty = false;
    }
    full_ = false;
    screen.any_dirty = false;
    for (int i = 0; i < std::min(screen.beeps, 4); ++i) out += '\a';
    screen.beeps = 0;
    // Only move the cursor when something else changed or it moved.
    if (out.size() != start || screen.x != cur_x_ || screen.y != cur_y_ ||
        (screen.cursor_on ? 1 : 0) != cursor_vis_)
        place_cursor(screen, out);
}

void TermRenderer::park(const ConScreen& screen, std::string& out) {
    int keep = kScreenRows;
    while (keep > 0 && con_row_blank(screen, keep - 1)) --keep;
    out += caps_.sgr0;
    attr_ = -1;
    if (keep < rows_) {
        caps_.cup(out, keep, 0);
    } else {
        caps_.cup(out, rows_ - 1, 0);
        out += "\r\n";
    }
    out += caps_.cnorm;
    cur_x_ = cur_y_ = -1;
    cursor_vis_ = 1;
}

std::string TermRenderer::stop_sequence() const {
    std::string s = caps_.sgr0;
    caps_.cup(s, rows_ - 1, 0);
    s += "\r\n";
    s += caps_.cnorm;
    return s;
}
