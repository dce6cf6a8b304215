#pragma once
// The start-of-session probe of a ,detect line, as a pure filter: it asks
// the caller's terminal where "é" (sent as UTF-8) left the cursor, and takes
// the terminal's answer out of what the caller sends.
//
// A UTF-8 terminal shows C3h A9h as one character (cursor in column 2); a
// CP437 terminal shows two glyphs (column 3). No answer means a terminal
// that cannot report, which is taken as CP437.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// To the start of the row, "é" in UTF-8, then a cursor position request.
inline constexpr std::string_view kCharsetProbe = "\r\xC3\xA9\x1b[6n";
// The most cells the probe can have used: "é" as two glyphs and "[6n" with a
// glyph for ESC, on a terminal that shows what it does not understand.
inline constexpr int kCharsetProbeCells = 8;
// The column of the report that means UTF-8.
inline constexpr int kUtf8ReportColumn = 2;

// Finds the first cursor position report (ESC "[" row ";" column "R") in
// the caller's bytes, split across reads or not, and removes it; every other
// byte is data, in order.
class CursorReportFilter {
  public:
    void input(const std::uint8_t* in, std::size_t n, std::string& data);
    // Gives a report begun but not finished back as data: the wait is over.
    void release(std::string& data);
    bool answered() const { return column_ > 0; }
    // Blanks the cells the probe used (all it may have used when there was
    // no answer) and goes back to the start of the row.
    std::string erase() const;
    // The reported column (1 = leftmost); 0 before an answer.
    int column() const { return column_; }

  private:
    enum class State : std::uint8_t { kData, kEsc, kRow, kColumn };
    void step(std::uint8_t b, std::string& data);
    void give_back(std::string& data);

    State state_ = State::kData;
    std::string held_;  // the report so far, given back if it is none
    int digits_ = 0;
    int value_ = 0;
    int column_ = 0;
};
