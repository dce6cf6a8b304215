// The cursor position report of a ,detect line's probe: found in the
// caller's bytes, removed, and its column kept.

#include "lines/charset_probe.h"

namespace {

// A terminal's row and column fit in three digits; a longer run is no report.
constexpr int kMaxDigits = 3;

bool is_digit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}

}  // namespace

void CursorReportFilter::give_back(std::string& data) {
    data += held_;
    held_.clear();
    state_ = State::kData;
}

void CursorReportFilter::step(std::uint8_t b, std::string& data) {
    const char c = static_cast<char>(b);
    switch (state_) {
        case State::kData:
            if (b == 0x1B && !answered()) {
                held_.push_back(c);
                state_ = State::kEsc;
            } else {
                data.push_back(c);
            }
            return;
        case State::kEsc:
            if (b == '[') {
                held_.push_back(c);
                state_ = State::kRow;
                digits_ = 0;
                return;
            }
            break;
        case State::kRow:
            if (is_digit(b) && digits_ < kMaxDigits) {
                held_.push_back(c);
                ++digits_;
                return;
            }
            if (b == ';' && digits_ > 0) {
                held_.push_back(c);
                state_ = State::kColumn;
                digits_ = 0;
                value_ = 0;
                return;
            }
            break;
        case State::kColumn:
            if (is_digit(b) && digits_ < kMaxDigits) {
                held_.push_back(c);
                ++digits_;
                value_ = value_ * 10 + (b - '0');
                return;
            }
            if (b == 'R' && digits_ > 0 && value_ > 0) {
                held_.clear();
                state_ = State::kData;
                column_ = value_;
                return;
            }
            break;
    }
    // Not a report after all: what was held is data, and this byte starts
    // afresh (it may be the ESC of the real report).
    give_back(data);
    step(b, data);
}

void CursorReportFilter::input(const std::uint8_t* in, std::size_t n, std::string& data) {
    for (std::size_t i = 0; i < n; ++i) step(in[i], data);
}

void CursorReportFilter::release(std::string& data) {
    give_back(data);
}

std::string CursorReportFilter::erase() const {
    const int used =
        answered() && column_ - 1 <= kCharsetProbeCells ? column_ - 1 : kCharsetProbeCells;
    return "\r" + std::string(static_cast<std::size_t>(used), ' ') + "\r";
}
