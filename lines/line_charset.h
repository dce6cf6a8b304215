#pragma once
// The character set state of one line: the translation both ways and, on a
// ,detect line, the probe at the start of the session and its result. Pure:
// the line hands it the bytes it sends and receives, and the clock.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lines/charset.h"
#include "lines/charset_probe.h"

// How long a ,detect line waits for the terminal's answer.
inline constexpr int kCharsetProbeWaitMs = 1000;
// The most a ,detect line reads while it waits for the answer: the keys a
// caller may type ahead (4 KiB) and the longest report, with room for the
// telnet negotiation that comes with them.
inline constexpr std::size_t kCharsetProbeReadMax = 4096 + 64;
// A report later than that is still taken out of the caller's input for a
// while, so a slow terminal's answer never reaches the program as keys.
inline constexpr long long kLateReportMs = 5000;

class LineTranslation {
  public:
    // The line's suffix; kDetect starts a probe (see probe_text).
    void set(LineCharset setting);
    // The character set in use: kCp437 or kUtf8 (kCp437 while probing).
    LineCharset charset() const { return charset_; }
    // The character set was found by the probe rather than named.
    bool detected() const { return setting_ == LineCharset::kDetect; }
    bool probing() const { return probing_; }
    // The probe has its answer and can end before its time.
    bool answered() const { return report_.answered(); }

    // The door's bytes as they go on the wire (before telnet framing): the
    // same bytes unless the caller speaks UTF-8. The view lasts until the
    // next call.
    std::string_view output(const std::uint8_t* in, std::size_t n);
    // The output stopped partway into what may be a clear: the next bytes
    // are to go through output() too.
    bool output_in_sequence() const { return out_.in_sequence(); }
    // Translates the received bytes that the line appended to `in` from
    // `from` on. While probing they are held back (the report taken out)
    // until the character set is known.
    void input(std::string& in, std::size_t from, long long now_ms);
    // The probe is over, answered or not: the character set follows from the
    // answer, and what the caller typed meanwhile is appended to `in`.
    void end_probe(std::string& in, long long now_ms);
    // What blanks the probe again, once it is over.
    std::string probe_erase() const { return report_.erase(); }

  private:
    void translate(const std::string& bytes, std::string& in);

    LineCharset setting_ = LineCharset::kCp437;
    LineCharset charset_ = LineCharset::kCp437;
    bool probing_ = false;
    long long late_until_ms_ = -1;  // a late report is still removed until then
    Utf8Output out_;
    Utf8Input in_;
    CursorReportFilter report_;
    std::string held_;     // typed during the probe
    std::string scratch_;  // the translated output
};
