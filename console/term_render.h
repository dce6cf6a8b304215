#pragma once
// Draws the cell model on a terminal: only the cells that differ from what
// the terminal shows, with cursor moves and colour changes only where needed.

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
    void draw_row(const ConScreen& screen, int y, int lo, int hi, std::string& out);
    void put_cell(int x, int y, ConCell c, std::string& out);
    void set_attr(std::uint8_t a, std::string& out);
    void move(int x, int y, std::string& out);
    void place_cursor(const ConScreen& screen, std::string& out);

    const TermCaps& caps_;
    ConCell shown_[kScreenRows][kScreenCols]{};
    bool valid_[kScreenRows][kScreenCols]{};
    int rows_ = kScreenRows, cols_ = kScreenCols;
    int cur_x_ = -1, cur_y_ = -1;  // where the terminal's cursor is; -1 unknown
    int attr_ = -1;                // the terminal's current attribute; -1 unknown
    int cursor_vis_ = -1;          // 1 shown, 0 hidden, -1 unknown
    bool full_ = true;
    bool first_ = true;
};
