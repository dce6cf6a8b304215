#pragma once
// Draws the cell model on a terminal: only the cells that differ from what
// the terminal shows, with the shortest cursor moves, erases for blanks and
// colour changes only where needed.

#include <cstdint>
#include <string>

#include "console/con_internal.h"
#include "console/term_caps.h"

class TermRenderer {
  public:
    explicit TermRenderer(const TermCaps& caps) : caps_(caps) {}

    // The terminal's size; the part of the 80x25 screen that fits is shown.
    void resize(int rows, int cols);
    // The next frame redraws everything (after a resume or a resize).
    void invalidate() { full_ = true; }
    // Appends the bytes that bring the terminal up to the model and takes
    // the model's change marks.
    void frame(ConScreen& screen, std::string& out);
    // Appends what leaves the terminal for a shell: default colours, the
    // cursor visible on a fresh line below the last non-blank row.
    void park(const ConScreen& screen, std::string& out);
    // The same for a stop (Ctrl+Z), where the model may not be looked at.
    std::string stop_sequence() const;

    int rows() const { return rows_; }
    int cols() const { return cols_; }

  private:
    // What the terminal shows, as far as the renderer knows it.
    struct Shown {
        ConCell cells[kScreenRows][kScreenCols]{};
        bool valid[kScreenRows][kScreenCols]{};
        int x = -1, y = -1;  // the cursor; x -1 with y known: wrap pending at the row's end
        int attr = -1;       // the current attribute; -1 unknown
    };

    bool needs(const ConScreen& screen, int y, int x) const;
    int changed_cells(const ConScreen& screen) const;
    void draw_changes(ConScreen& screen, std::string& out);
    void draw_rows(ConScreen& screen, bool all, std::string& out);
    void draw_row(const ConScreen& screen, int y, int lo, int hi, std::string& out);
    bool erase_tail(const ConScreen& screen, int y, int x, std::string& out);
    int erase_run(const ConScreen& screen, int y, int x, int hi, std::string& out);
    int repeat_run(const ConScreen& screen, int y, int x, int hi, std::string& out);
    bool bridge(const ConScreen& screen, int y, int x, std::string& out);
    void clear_screen(const ConScreen& screen, std::string& out);
    void put_cell(int x, int y, ConCell c, std::string& out);
    void set_attr(std::uint8_t a, std::string& out);
    void set_background(std::uint8_t a, std::string& out);
    std::string move_text(int x, int y) const;
    void move(int x, int y, std::string& out);
    void place_cursor(const ConScreen& screen, std::string& out);
    // Erasing with the background set leaves exactly the model's blanks
    // only when the model covers the whole terminal.
    // A clear leaves cells the renderer knows: filled with the background it
    // picks (bce), or with the one background of a terminal described
    // without colours; and the model covers the terminal.
    bool can_clear() const {
        return (caps_.bce || !caps_.colours_described) && rows_ <= kScreenRows &&
               cols_ <= kScreenCols;
    }

    const TermCaps& caps_;
    Shown s_;
    int rows_ = kScreenRows, cols_ = kScreenCols;
    int vis_rows_ = kScreenRows, vis_cols_ = kScreenCols;
    int cursor_vis_ = -1;  // 1 shown, 0 hidden, -1 unknown
    bool full_ = true;
    bool first_ = true;
};
