// What an attached console sends the door, over arbitrary bytes cut at
// points the input picks: the framing gives the same messages however the
// bytes arrive, never a payload over the client's limit, and the door's
// decoding of each (hello, resize, keys) accepts only what it can render.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/attach_protocol.h"
#include "console/key_decoder.h"

namespace {

void check_hello(const AttachMessage& m) {
    AttachHello h;
    const bool with_term = m.type == AttachType::kHello;
    if (!attach_decode_size(m.payload, h, with_term)) return;
    if (h.rows < 1 || h.cols < 1 || h.rows > kAttachMaxSide || h.cols > kAttachMaxSide)
        std::abort();
    if (h.term.size() > kAttachMaxTermName) std::abort();
    for (char c : h.term) {
        if (c <= 0x20 || c >= 0x7F) std::abort();
    }
}

bool take_all(const std::uint8_t* data, std::size_t size, unsigned every,
              std::vector<AttachMessage>& got) {
    std::string buffer;
    for (std::size_t i = 0; i < size; ++i) {
        buffer += static_cast<char>(data[i]);
        if (every != 0 && i % every != 0 && i + 1 != size) continue;
        if (!attach_take(buffer, kAttachClientMaxPayload, got)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned every = data[0];  // the door reads after every n-th byte (0: each byte)
    std::vector<AttachMessage> split, whole;
    const bool ok_split = take_all(data + 1, size - 1, every, split);
    const bool ok_whole = take_all(data + 1, size - 1, static_cast<unsigned>(size), whole);
    if (ok_split != ok_whole || split.size() != whole.size()) std::abort();
    KeyDecoder decoder;
    std::string keys;
    for (std::size_t i = 0; i < split.size(); ++i) {
        const AttachMessage& m = split[i];
        if (m.type != whole[i].type || m.payload != whole[i].payload) std::abort();
        if (m.payload.size() > kAttachClientMaxPayload) std::abort();
        if (m.type == AttachType::kHello || m.type == AttachType::kResize) check_hello(m);
        if (m.type == AttachType::kKeys) {
            for (char c : m.payload) decoder.feed(static_cast<std::uint8_t>(c), keys);
        }
    }
    decoder.timeout(keys);
    if (decoder.pending()) std::abort();
    return 0;
}
