#pragma once
// The framed protocol between a door and its attached consoles, as pure
// functions: a message is one type byte, a two-byte big-endian length and
// that many payload bytes; the reader takes bytes in any split and gives
// whole messages, and a malformed stream is an error, never an exception.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class AttachType : std::uint8_t {
    kHello = 'H',   // client: rows (2 bytes), columns (2 bytes), then its TERM
    kResize = 'W',  // client: rows (2 bytes), columns (2 bytes)
    kKeys = 'K',    // client: key bytes exactly as its terminal sent them
    kList = 'L',    // client: no payload; the door answers with its info and closes
    kInfo = 'I',    // door: "name=value" lines, each ended by a line feed
    kScreen = 'S',  // door: terminal bytes for the client's terminal
    kRefuse = 'R',  // door: one line saying why, then the door closes
    kEnd = 'E',     // door: one line, the door has ended
};

// What a client may send in one message; a door closes a client that sends more.
constexpr std::size_t kAttachClientMaxPayload = 4096;
constexpr std::size_t kAttachMaxPayload = 65535;
// A terminal size the door renders for; anything else is refused.
constexpr int kAttachMaxSide = 1000;
constexpr std::size_t kAttachMaxTermName = 64;

struct AttachMessage {
    AttachType type = AttachType::kKeys;
    std::string payload;
};

// One message's bytes; payloads longer than kAttachMaxPayload are split by
// attach_frames into as many messages as needed.
std::string attach_frame(AttachType type, std::string_view payload);
void attach_frames(AttachType type, std::string_view payload, std::string& out);

// Takes complete messages off the front of buffer (the bytes received so
// far) and leaves a partial one there. False when the stream is malformed:
// an unknown type, or a payload longer than max_payload.
bool attach_take(std::string& buffer, std::size_t max_payload, std::vector<AttachMessage>& out);

// What a client asks for, checked: a hello or a resize.
struct AttachHello {
    int rows = 0, cols = 0;
    std::string term;  // printable ASCII only, at most kAttachMaxTermName
};
bool attach_decode_size(std::string_view payload, AttachHello& hello, bool with_term);
std::string attach_encode_size(int rows, int cols, std::string_view term);

// The door's info lines and their reading.
struct AttachInfo {
    int node = 0;
    long pid = 0;
    std::string program, caller, line;
    int minutes_left = 0;
    int consoles = 0;
};
std::string attach_encode_info(const AttachInfo& info);
AttachInfo attach_decode_info(std::string_view payload);
