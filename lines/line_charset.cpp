// One line's character set: translation on the way out and in, and the
// bookkeeping of a ,detect line's probe.

#include "lines/line_charset.h"

void LineTranslation::set(LineCharset setting) {
    setting_ = setting;
    charset_ = setting == LineCharset::kUtf8 ? LineCharset::kUtf8 : LineCharset::kCp437;
    probing_ = setting == LineCharset::kDetect;
}

std::string_view LineTranslation::output(const std::uint8_t* in, std::size_t n) {
    if (charset_ != LineCharset::kUtf8) return {reinterpret_cast<const char*>(in), n};
    scratch_.clear();
    out_.encode(in, n, scratch_);
    return scratch_;
}

void LineTranslation::translate(const std::string& bytes, std::string& in) {
    if (charset_ == LineCharset::kUtf8)
        in_.decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), in);
    else
        in += bytes;
}

void LineTranslation::input(std::string& in, std::size_t from, long long now_ms) {
    const bool late = late_until_ms_ >= 0 && now_ms < late_until_ms_ && !report_.answered();
    if (charset_ != LineCharset::kUtf8 && !probing_ && !late) return;
    const std::string fresh = in.substr(from);
    in.resize(from);
    if (!probing_ && !late) {
        translate(fresh, in);
        return;
    }
    std::string data;
    report_.input(reinterpret_cast<const std::uint8_t*>(fresh.data()), fresh.size(), data);
    if (probing_) {
        held_ += data;
        return;
    }
    // After the wait only a report that came whole is taken out, so a lone
    // Escape key is never held back.
    report_.release(data);
    translate(data, in);
}

void LineTranslation::end_probe(std::string& in, long long now_ms) {
    if (!probing_) return;
    probing_ = false;
    report_.release(held_);
    const bool utf8 = report_.answered() && report_.column() == kUtf8ReportColumn;
    charset_ = utf8 ? LineCharset::kUtf8 : LineCharset::kCp437;
    if (!report_.answered()) late_until_ms_ = now_ms + kLateReportMs;
    translate(held_, in);
    held_.clear();
}
