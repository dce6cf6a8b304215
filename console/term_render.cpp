// Incremental drawing. A frame visits only the rows the model marked, skips
// cells the terminal already shows, erases runs of blanks instead of writing
// them, writes short gaps through when that is shorter than a move, and picks
// the shortest of the cursor moves the terminal understands. When most of the
// screen changes it also tries clearing first and keeps the shorter output.

#include "console/term_render.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "console/cp437.h"

namespace {

constexpr int kMaxGap = 4;  // unchanged cells worth writing through
constexpr std::string_view kCsi = "\x1b[";

// A cell that shows no glyph, only its background.
bool blank(ConCell c) {
    return c.ch == ' ' || c.ch == 0;
}

int background(int attr) {
    return attr & 0x70;
}

bool same_cell(ConCell a, ConCell b) {
    return a.ch == b.ch && a.attr == b.attr;
}

bool looks_same(ConCell shown, ConCell want) {
    if (blank(shown) && blank(want)) return background(shown.attr) == background(want.attr);
    return same_cell(shown, want);
}

// ESC [ n final, n left out when it is 1 (every use here defaults to 1).
std::string csi(int n, char final) {
    std::string s(kCsi);
    if (n != 1) s += std::to_string(n);
    s += final;
    return s;
}

// The parameters of an SGR sequence made of digits and semicolons only.
bool sgr_params(std::string_view s, std::string_view& params) {
    if (s.size() < 4 || s.substr(0, 2) != kCsi || s.back() != 'm') return false;
    params = s.substr(2, s.size() - 3);
    return std::all_of(params.begin(), params.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

// Appends the control strings, ANSI SGR sequences that follow each other
// merged into one (ESC [ 0 m ESC [ 31 m becomes ESC [ 0 ; 31 m).
std::string join_sgr(const std::vector<std::string_view>& parts, bool merge) {
    std::string out;
    std::string params;
    auto close = [&] {
        if (params.empty()) return;
        out += kCsi;
        out += params;
        out += 'm';
        params.clear();
    };
    for (std::string_view p : parts) {
        std::string_view inner;
        if (merge && sgr_params(p, inner)) {
            if (!params.empty()) params += ';';
            params += inner;
        } else {
            close();
            out += p;
        }
    }
    close();
    return out;
}

}  // namespace

void TermRenderer::resize(int rows, int cols) {
    rows_ = std::max(rows, 1);
    cols_ = std::max(cols, 1);
    full_ = true;
}

// Every way of getting there the terminal takes, shortest first kept: the
// absolute move, or a vertical part (line feeds, up, down, row) and a
// horizontal one (carriage return, back spaces, left, right, column) from
// where the cursor stands. A wrap pending at the row's end ends at a CR.
std::string TermRenderer::move_text(int x, int y) const {
    std::string best;
    if (caps_.ansi_moves) {
        best = std::string(kCsi) + (y > 0 || x > 0 ? std::to_string(y + 1) : "");
        if (x > 0) best += ";" + std::to_string(x + 1);
        best += 'H';
    } else {
        caps_.cup(best, y, x);
    }
    if (s_.y < 0) return best;
    const std::string start = s_.x < 0 ? "\r" : "";
    const int cx = s_.x < 0 ? 0 : s_.x;
    const bool ansi = caps_.ansi_moves;
    std::vector<std::string> vertical;
    const int dy = y - s_.y;
    if (dy == 0) vertical.emplace_back();
    if (dy > 0 && dy <= 4) vertical.emplace_back(static_cast<std::size_t>(dy), '\n');
    if (ansi && dy != 0) {
        vertical.push_back(dy > 0 ? csi(dy, 'B') : csi(-dy, 'A'));
        vertical.push_back(csi(y + 1, 'd'));
    }
    std::vector<std::string> horizontal;
    if (x == cx) horizontal.emplace_back();
    if (x == 0) horizontal.emplace_back("\r");
    if (x < cx && cx - x <= 3) horizontal.emplace_back(static_cast<std::size_t>(cx - x), '\b');
    if (ansi) {
        if (x > 0) horizontal.push_back("\r" + csi(x, 'C'));
        if (x > cx) horizontal.push_back(csi(x - cx, 'C'));
        if (x < cx) horizontal.push_back(csi(cx - x, 'D'));
        horizontal.push_back(csi(x + 1, 'G'));
    }
    for (const std::string& v : vertical) {
        for (const std::string& h : horizontal) {
            if (start.size() + v.size() + h.size() >= best.size()) continue;
            best = start;
            best += v;
            best += h;
        }
    }
    return best;
}

void TermRenderer::move(int x, int y, std::string& out) {
    if (s_.x == x && s_.y == y) return;
    out += move_text(x, y);
    s_.x = x;
    s_.y = y;
}

// Leaving blink, or a bright foreground drawn with bold, takes either a
// reset and the whole attribute, or (ANSI) the code that ends just that:
// whichever is shorter.
void TermRenderer::set_attr(std::uint8_t a, std::string& out) {
    if (s_.attr == a) return;
    const int old = s_.attr;
    const bool bold = caps_.bright_by_bold && (a & 0x08);
    const bool merge = caps_.ansi_moves;
    std::vector<std::string_view> whole{caps_.sgr0};
    if (bold) whole.emplace_back(caps_.bold);
    if (a & 0x80) whole.emplace_back(caps_.blink);
    whole.emplace_back(caps_.fg[a & 0x0F]);
    whole.emplace_back(caps_.bg[(a >> 4) & 0x07]);
    std::string text = join_sgr(whole, merge);
    if (old >= 0) {
        const bool blink_off = (old & 0x80) && !(a & 0x80);
        const bool bold_off = caps_.bright_by_bold && (old & 0x08) && !(a & 0x08);
        if ((!blink_off && !bold_off) || caps_.ansi_moves) {
            std::vector<std::string_view> parts;
            if (blink_off) parts.emplace_back("\x1b[25m");
            if (bold_off) parts.emplace_back("\x1b[22m");
            if (bold && !(caps_.bright_by_bold && (old & 0x08))) parts.emplace_back(caps_.bold);
            if ((a & 0x80) && !(old & 0x80)) parts.emplace_back(caps_.blink);
            if (caps_.fg[a & 0x0F] != caps_.fg[old & 0x0F]) parts.emplace_back(caps_.fg[a & 0x0F]);
            if (background(a) != background(old)) parts.emplace_back(caps_.bg[(a >> 4) & 0x07]);
            std::string changes = join_sgr(parts, merge);
            if (changes.size() < text.size()) text = std::move(changes);
        }
    }
    out += text;
    s_.attr = a;
}

// A blank needs only its background: the current attribute does if it has it.
void TermRenderer::set_background(std::uint8_t a, std::string& out) {
    if (s_.attr >= 0 && background(s_.attr) == background(a)) return;
    set_attr(a, out);
}

void TermRenderer::put_cell(int x, int y, ConCell c, std::string& out) {
    move(x, y, out);
    if (blank(c)) {
        set_background(c.attr, out);
        out += ' ';
        c = ConCell{' ', static_cast<std::uint8_t>(s_.attr)};
    } else {
        set_attr(c.attr, out);
        out += cp437_utf8(c.ch);
    }
    s_.cells[y][x] = c;
    s_.valid[y][x] = true;
    // In the last column the terminal holds the cursor in a pending wrap.
    s_.x = x + 1 < cols_ ? x + 1 : -1;
}

bool TermRenderer::needs(const ConScreen& screen, int y, int x) const {
    return !s_.valid[y][x] || !looks_same(s_.cells[y][x], screen.cells[y][x]);
}

// From x to the row's end the model is blank on one background: erase to the
// end of the line when that saves writing three or more cells.
bool TermRenderer::erase_tail(const ConScreen& screen, int y, int x, std::string& out) {
    if (caps_.el.empty() || !caps_.bce || cols_ > kScreenCols) return false;
    const ConCell first = screen.cells[y][x];
    int changed = 0;
    for (int i = x; i < vis_cols_; ++i) {
        const ConCell c = screen.cells[y][i];
        if (!blank(c) || background(c.attr) != background(first.attr)) return false;
        if (needs(screen, y, i)) ++changed;
    }
    if (changed < 3) return false;
    move(x, y, out);
    set_background(first.attr, out);
    out += caps_.el;
    for (int i = x; i < vis_cols_; ++i) {
        s_.cells[y][i] = ConCell{' ', static_cast<std::uint8_t>(s_.attr)};
        s_.valid[y][i] = true;
    }
    return true;
}

// A run of blanks on one background inside the row: erased with ECH when
// that and the move past it are shorter than writing the blanks. Returns
// the cells erased, 0 when not worth it.
int TermRenderer::erase_run(const ConScreen& screen, int y, int x, int hi, std::string& out) {
    if (!caps_.ech || !caps_.bce) return 0;
    const ConCell first = screen.cells[y][x];
    int end = x;
    while (end <= hi && blank(screen.cells[y][end]) &&
           background(screen.cells[y][end].attr) == background(first.attr))
        ++end;
    const int n = end - x;
    if (static_cast<int>(csi(n, 'X').size() + csi(n, 'C').size()) >= n) return 0;
    move(x, y, out);
    set_background(first.attr, out);
    out += csi(n, 'X');
    for (int i = x; i < end; ++i) {
        s_.cells[y][i] = ConCell{' ', static_cast<std::uint8_t>(s_.attr)};
        s_.valid[y][i] = true;
    }
    return n;
}

// A run of one character in one attribute: written once and repeated when
// that is shorter. Returns the cells drawn, 0 when not worth it.
int TermRenderer::repeat_run(const ConScreen& screen, int y, int x, int hi, std::string& out) {
    const ConCell first = screen.cells[y][x];
    if (!caps_.rep || blank(first)) return 0;
    int end = x + 1;
    while (end <= hi && same_cell(screen.cells[y][end], first)) ++end;
    // Some terminals leave a repeat that stops just short of the last
    // column with a wrap pending, so such a run ends one earlier.
    if (end == cols_ - 1) --end;
    const int n = end - x;
    const std::size_t glyph = cp437_utf8(first.ch).size();
    if (n < 2 || csi(n - 1, 'b').size() >= glyph * static_cast<std::size_t>(n - 1)) return 0;
    put_cell(x, y, first, out);
    out += csi(n - 1, 'b');
    for (int i = x + 1; i < end; ++i) {
        s_.cells[y][i] = first;
        s_.valid[y][i] = true;
    }
    s_.x = end < cols_ ? end : -1;
    return n;
}

// Rewrites the unchanged cells between the cursor and x when they need no
// colour change and take fewer bytes than the move over them.
bool TermRenderer::bridge(const ConScreen& screen, int y, int x, std::string& out) {
    (void)screen;
    if (s_.y != y || s_.x < 0 || s_.x >= x || x - s_.x > kMaxGap) return false;
    std::size_t bytes = 0;
    for (int g = s_.x; g < x; ++g) {
        const ConCell c = s_.cells[y][g];
        if (!s_.valid[y][g]) return false;
        if (blank(c) ? background(c.attr) != background(s_.attr) : c.attr != s_.attr) return false;
        bytes += blank(c) ? 1 : cp437_utf8(c.ch).size();
    }
    if (bytes > move_text(x, y).size()) return false;
    for (int g = s_.x; g < x; ++g) put_cell(g, y, s_.cells[y][g], out);
    return true;
}

void TermRenderer::draw_row(const ConScreen& screen, int y, int lo, int hi, std::string& out) {
    int x = lo;
    while (x <= hi) {
        if (!needs(screen, y, x)) {
            ++x;
            continue;
        }
        if (erase_tail(screen, y, x, out)) return;
        if (const int n = erase_run(screen, y, x, hi, out)) {
            x += n;
            continue;
        }
        bridge(screen, y, x, out);
        if (const int n = repeat_run(screen, y, x, hi, out)) {
            x += n;
            continue;
        }
        put_cell(x, y, screen.cells[y][x], out);
        ++x;
    }
}

void TermRenderer::draw_rows(ConScreen& screen, bool all, std::string& out) {
    for (int y = 0; y < vis_rows_; ++y) {
        const ConDirtyRow& d = screen.dirty[y];
        if (!all && !d.dirty) continue;
        const int lo = all ? 0 : d.lo;
        const int hi = std::min(all ? kScreenCols - 1 : d.hi, vis_cols_ - 1);
        draw_row(screen, y, lo, hi, out);
    }
}

// Clears the terminal. Where erasing fills with the current background and
// the model covers the terminal, the clear is done on the background most
// blanks of the model have, and the renderer then knows every cell. A
// terminal described without colours and without bce clears to its one
// background, taken as black: those blanks are known too, and only what
// differs from them is drawn. Otherwise every cell is drawn afresh.
void TermRenderer::clear_screen(const ConScreen& screen, std::string& out) {
    s_.x = s_.y = 0;  // clear also homes the cursor
    if (!can_clear() || !caps_.bce) {
        out += caps_.sgr0;
        out += caps_.clear;
        s_.attr = -1;
        const bool known = can_clear();
        const ConCell shown{' ', 0x07};
        for (auto& row : s_.cells) std::fill(std::begin(row), std::end(row), shown);
        for (auto& row : s_.valid) std::fill(std::begin(row), std::end(row), known);
        return;
    }
    std::array<int, 8> count{};
    for (int y = 0; y < vis_rows_; ++y) {
        for (int x = 0; x < vis_cols_; ++x) {
            const ConCell c = screen.cells[y][x];
            if (blank(c)) ++count[static_cast<std::size_t>((c.attr >> 4) & 7)];
        }
    }
    const auto bg = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
    set_background(static_cast<std::uint8_t>((bg << 4) | 0x07), out);
    out += caps_.clear;
    const ConCell shown{' ', static_cast<std::uint8_t>(s_.attr)};
    for (auto& row : s_.cells) std::fill(std::begin(row), std::end(row), shown);
    for (auto& row : s_.valid) std::fill(std::begin(row), std::end(row), true);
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

int TermRenderer::changed_cells(const ConScreen& screen) const {
    int changed = 0;
    for (int y = 0; y < vis_rows_; ++y) {
        const ConDirtyRow& d = screen.dirty[y];
        for (int x = d.lo; d.dirty && x <= std::min(d.hi, vis_cols_ - 1); ++x)
            changed += needs(screen, y, x) ? 1 : 0;
    }
    return changed;
}

// The marked rows drawn over what the terminal shows; when a row's worth of
// cells or more changed, also a clear with everything drawn on it, and the
// shorter of the two is sent.
void TermRenderer::draw_changes(ConScreen& screen, std::string& out) {
    if (!can_clear() || changed_cells(screen) < vis_cols_) {
        draw_rows(screen, false, out);
        return;
    }
    const Shown before = s_;
    std::string cells;
    draw_rows(screen, false, cells);
    const Shown after = s_;
    s_ = before;
    std::string cleared;
    clear_screen(screen, cleared);
    draw_rows(screen, true, cleared);
    if (cleared.size() < cells.size()) {
        out += cleared;
    } else {
        s_ = after;
        out += cells;
    }
}

void TermRenderer::frame(ConScreen& screen, std::string& out) {
    const std::size_t start = out.size();
    vis_rows_ = std::min(rows_, kScreenRows);
    vis_cols_ = std::min(cols_, kScreenCols);
    if (full_) {
        if (first_) {
            // Push what the terminal showed up into its scrollback.
            caps_.cup(out, rows_ - 1, 0);
            out.append(static_cast<std::size_t>(rows_), '\n');
            s_.x = s_.y = -1;
            first_ = false;
        }
        clear_screen(screen, out);
        draw_rows(screen, true, out);
    } else {
        draw_changes(screen, out);
    }
    for (ConDirtyRow& d : screen.dirty) d.dirty = false;
    full_ = false;
    screen.any_dirty = false;
    for (int i = 0; i < std::min(screen.beeps, 4); ++i) out += '\a';
    screen.beeps = 0;
    // Only move the cursor when something else changed or it moved.
    if (out.size() != start || screen.x != s_.x || screen.y != s_.y ||
        (screen.cursor_on ? 1 : 0) != cursor_vis_)
        place_cursor(screen, out);
}

void TermRenderer::park(const ConScreen& screen, std::string& out) {
    int keep = kScreenRows;
    while (keep > 0 && con_row_blank(screen, keep - 1)) --keep;
    out += caps_.sgr0;
    s_.attr = -1;
    if (keep < rows_) {
        caps_.cup(out, keep, 0);
    } else {
        caps_.cup(out, rows_ - 1, 0);
        out += "\r\n";
    }
    out += caps_.cnorm;
    s_.x = s_.y = -1;
    cursor_vis_ = 1;
}

std::string TermRenderer::stop_sequence() const {
    std::string s = caps_.sgr0;
    caps_.cup(s, rows_ - 1, 0);
    s += "\r\n";
    s += caps_.cnorm;
    return s;
}
