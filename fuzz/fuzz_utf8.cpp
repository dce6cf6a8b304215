// The caller's UTF-8 input decoder on arbitrary bytes, cut into pieces where
// the input says: it never crashes, the pieces give what the whole gives, no
// byte comes out that the caller did not send as ASCII (so no glyph becomes
// a control byte), and whatever the door sends comes back as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lines/charset.h"
#include "lines/charset_probe.h"

namespace {

std::string ascii_except_question_mark(const std::string& s) {
    std::string out;
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x80 && c != '?') out.push_back(c);
    return out;
}

const std::uint8_t* bytes_of(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

// The door's bytes out and back in: unchanged but for the home after a clear.
void check_round_trip(const std::uint8_t* in, std::size_t n) {
    Utf8Output enc;
    std::string wire;
    enc.encode(in, n, wire);
    Utf8Input dec;
    std::string back;
    dec.decode(bytes_of(wire), wire.size(), back);
    std::string expected(reinterpret_cast<const char*>(in), n);
    for (std::size_t at = expected.find("\x1b[2J"); at != std::string::npos;
         at = expected.find("\x1b[2J", at + 7))
        expected.insert(at + 4, "\x1b[H");
    if (back != expected || dec.pending()) std::abort();
}

// The report filter only ever takes out one report, keeping the rest in order.
void check_report_filter(const std::uint8_t* in, std::size_t n, std::size_t cut) {
    CursorReportFilter f;
    std::string data;
    f.input(in, cut, data);
    f.input(in + cut, n - cut, data);
    f.release(data);
    if (data.size() > n || (f.answered() && data.size() + 6 > n)) std::abort();
    if (!f.answered() && data != std::string(reinterpret_cast<const char*>(in), n)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t* in = data + 1;
    const std::size_t n = size - 1;
    const std::size_t cut = n == 0 ? 0 : data[0] % (n + 1);

    Utf8Input whole;
    std::string w;
    whole.decode(in, n, w);

    Utf8Input parts;
    std::string p;
    parts.decode(in, cut, p);
    parts.decode(in + cut, n - cut, p);

    if (w != p || w.size() > n) std::abort();
    const std::string sent(reinterpret_cast<const char*>(in), n);
    if (ascii_except_question_mark(w) != ascii_except_question_mark(sent)) std::abort();

    check_round_trip(in, n);
    check_report_filter(in, n, cut);
    return 0;
}
