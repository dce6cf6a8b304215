// Text lines from arbitrary bytes: the in-memory split against a plain
// reference of the line rules, and the file reader (whose reads come in
// chunks) against the in-memory split on the same bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_file.h"

namespace {

// CR, CR LF or a lone LF ends a line, 1Ah ends the text, a line keeps at
// most max_len characters.
std::vector<std::string> reference(std::string_view bytes, std::size_t max_len) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < bytes.size() && bytes[i] != '\x1a') {
        std::string line;
        while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != '\x1a') {
            if (line.size() < max_len) line.push_back(bytes[i]);
            ++i;
        }
        if (i < bytes.size() && bytes[i] == '\r') {
            ++i;
            if (i < bytes.size() && bytes[i] == '\n') ++i;
        } else if (i < bytes.size() && bytes[i] == '\n') {
            ++i;
        }
        lines.push_back(line);
    }
    return lines;
}

// The same bytes read through a real descriptor, so chunk ends fall inside lines.
std::vector<std::string> through_file(const std::string& bytes, std::size_t max_len) {
    static const int fd = ::memfd_create("fuzz_text_lines", 0);
    if (fd < 0) std::abort();
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    TextReader reader;
    reader.open(name);
    std::vector<std::string> lines;
    std::string line;
    while (reader.read_line(line, max_len)) lines.push_back(line);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t max_len = data[0] == 0 ? 255 : data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<std::string> lines = text_split_lines(bytes, max_len);
    if (lines != reference(bytes, max_len)) std::abort();
    if (data[0] % 16 == 1 && !bytes.empty()) {
        // One long filler line in front, so that the reader's first 64 KiB
        // chunk ends inside the fuzzed bytes, at a point they choose.
        const std::size_t into = static_cast<std::uint8_t>(bytes[0]) % (bytes.size() + 1);
        std::string big(65536 - into, 'x');
        big.append(bytes);
        // The filler is longer than any line kept, so the first line is all filler.
        std::vector<std::string> want = lines;
        if (want.empty()) want.emplace_back();
        want[0] = std::string(max_len, 'x');
        if (through_file(big, max_len) != want) std::abort();
    }
    return 0;
}
