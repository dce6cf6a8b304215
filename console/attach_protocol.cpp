// The attach protocol's framing and payloads: bytes in, messages out.

#include "console/attach_protocol.h"

#include <charconv>

namespace {

// A new message type must be listed here as well, or attach_take treats it as a protocol error.
bool known_type(std::uint8_t t) {
    switch (static_cast<AttachType>(t)) {
        case AttachType::kHello:
        case AttachType::kResize:
        case AttachType::kKeys:
        case AttachType::kList:
        case AttachType::kInfo:
        case AttachType::kScreen:
        case AttachType::kRefuse:
        case AttachType::kEnd:
            return true;
    }
    return false;
}

int get16(std::string_view s, std::size_t at) {
    // High byte first: 01h 2Ch gives 300. The casts keep bytes from 80h up from turning negative.
    // The caller makes sure that both bytes are there.
    return (static_cast<std::uint8_t>(s[at]) << 8) | static_cast<std::uint8_t>(s[at + 1]);
}

void put16(std::string& s, std::size_t n) {
    s += static_cast<char>((n >> 8) & 0xFF);
    s += static_cast<char>(n & 0xFF);
}

// Info values are one line each: a line break or control character in a
// caller's name must not start a new field.
std::string one_line(std::string_view v) {
    std::string s(v);
    for (char& c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return s;
}

// Text that does not start with a number gives 0, and whatever follows the digits is ignored:
// "12x" gives 12.
int to_int(std::string_view v) {
    long n = 0;
    std::from_chars(v.data(), v.data() + v.size(), n);
    return static_cast<int>(n);
}

}  // namespace

// A frame is the type byte, two length bytes and the payload, so "hi" becomes the type, 0, 2, 'h',
// 'i'. The length field holds at most 65535; longer payloads go through attach_frames, which
// splits them.
std::string attach_frame(AttachType type, std::string_view payload) {
    std::string out;
    out += static_cast<char>(type);
    put16(out, payload.size());
    out += payload;
    return out;
}

void attach_frames(AttachType type, std::string_view payload, std::string& out) {
    // The body runs once even for an empty payload, which still yields one frame of length 0.
    do {
        const std::string_view part = payload.substr(0, kAttachMaxPayload);
        out += attach_frame(type, part);
        payload.remove_prefix(part.size());
    } while (!payload.empty());
}

// Moves the complete frames from buffer to out and leaves an unfinished one for the next call.
// With 9 bytes holding a frame of 4 payload bytes, at ends at 7 and the last 2 bytes stay.
bool attach_take(std::string& buffer, std::size_t max_payload, std::vector<AttachMessage>& out) {
    std::size_t at = 0;
    bool ok = true;
    while (buffer.size() - at >= 3) {
        const auto type = static_cast<std::uint8_t>(buffer[at]);
        const auto len = static_cast<std::size_t>(get16(buffer, at + 1));
        // The length is judged from the header alone, so an oversized frame is refused at once
        // rather than collected first.
        if (!known_type(type) || len > max_payload) {
            ok = false;
            break;
        }
        if (buffer.size() - at - 3 < len) break;
        out.push_back({static_cast<AttachType>(type), buffer.substr(at + 3, len)});
        at += 3 + len;
    }
    // After a bad header there is no telling where the next frame starts, so the whole buffer
    // goes; messages already in out remain.
    buffer.erase(0, ok ? at : buffer.size());
    return ok;
}

bool attach_decode_size(std::string_view payload, AttachHello& hello, bool with_term) {
    if (payload.size() < 4 || (!with_term && payload.size() != 4)) return false;
    hello.rows = get16(payload, 0);
    hello.cols = get16(payload, 2);
    // hello is already overwritten when this fails, so its size counts only after a true result.
    if (hello.rows < 1 || hello.cols < 1 || hello.rows > kAttachMaxSide ||
        hello.cols > kAttachMaxSide)
        return false;
    if (!with_term) return true;
    const std::string_view term = payload.substr(4);
    if (term.size() > kAttachMaxTermName) return false;
    for (char c : term) {
        // Where char is signed, bytes from 80h up are negative and fail the first test; where it
        // is unsigned, they fail the second.
        if (c <= 0x20 || c >= 0x7F) return false;
    }
    hello.term = std::string(term);
    return true;
}

// The counterpart of attach_decode_size: 24 rows and 80 columns give 00h 18h 00h 50h. An empty
// term leaves just these four bytes, the form expected when with_term is false.
std::string attach_encode_size(int rows, int cols, std::string_view term) {
    std::string s;
    put16(s, static_cast<std::size_t>(rows));
    put16(s, static_cast<std::size_t>(cols));
    s += term;
    return s;
}

// The field names must match those in attach_decode_info, which skips names it does not know.
std::string attach_encode_info(const AttachInfo& info) {
    std::string s;
    s += "node=" + std::to_string(info.node) + "\n";
    s += "pid=" + std::to_string(info.pid) + "\n";
    s += "program=" + one_line(info.program) + "\n";
    s += "caller=" + one_line(info.caller) + "\n";
    s += "minutes=" + std::to_string(info.minutes_left) + "\n";
    s += "line=" + one_line(info.line) + "\n";
    s += "consoles=" + std::to_string(info.consoles) + "\n";
    return s;
}

AttachInfo attach_decode_info(std::string_view payload) {
    AttachInfo info;
    while (!payload.empty()) {
        const std::size_t end = payload.find('\n');
        const std::string_view line = payload.substr(0, end);
        // The last line may lack its line break; the rest of the payload is then used up, which
        // ends the loop.
        payload.remove_prefix(end == std::string_view::npos ? payload.size() : end + 1);
        // The first '=' divides name from value, so "caller=a=b" keeps "a=b". Fields that do not
        // appear keep the defaults of AttachInfo.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        if (name == "node") info.node = to_int(value);
        if (name == "pid") info.pid = to_int(value);
        if (name == "program") info.program = value;
        if (name == "caller") info.caller = value;
        if (name == "minutes") info.minutes_left = to_int(value);
        if (name == "line") info.line = value;
        if (name == "consoles") info.consoles = to_int(value);
    }
    return info;
}
