// Throughput of the local ANSI interpreter on the headless console: BBS-style
// ANSI art (colour runs, cursor positions, CP437 blocks, CR LF lines), either
// read from a file or generated here, fed in 4 KiB writes as a door shows it.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "console/console.h"
#include "doorkit/door/ansi_local.h"

namespace {

// xorshift32, so every run measures the same bytes.
struct Random {
    std::uint32_t x = 0x2545F491u;
    std::uint32_t next(std::uint32_t n) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x % n;
    }
};

void append_cells(std::string& out, Random& r, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t kind = r.next(10);
        if (kind < 5) {
            out += static_cast<char>(0xB0 + r.next(48));
        } else if (kind < 7) {
            out += static_cast<char>(0x80 + r.next(128));
        } else {
            out += static_cast<char>(0x20 + r.next(95));
        }
    }
}

std::string generate(std::size_t size) {
    Random r;
    std::string out = "\x1b[0m\x1b[2J\x1b[H";
    while (out.size() < size) {
        if (r.next(8) == 0) {
            out += "\x1b[" + std::to_string(1 + r.next(25)) + ";" + std::to_string(1 + r.next(80)) +
                   "f";
        }
        for (std::uint32_t col = 0; col < 79;) {
            const std::uint32_t run = std::min<std::uint32_t>(1 + r.next(8), 79 - col);
            const std::uint32_t k = r.next(4);
            const std::string fg = std::to_string(30 + r.next(8));
            if (k == 0) out += "\x1b[" + std::to_string(r.next(2)) + ";" + fg + "m";
            if (k == 1) {
                out += "\x1b[" + std::to_string(r.next(2)) + ";" + fg + ";" +
                       std::to_string(40 + r.next(8)) + "m";
            }
            if (k == 2) out += "\x1b[" + fg + "m";
            append_cells(out, r, run);
            col += run;
        }
        out += "\r\n";
    }
    out.resize(size);
    return out;
}

// Best throughput in MB/s of feeding data to sink in 4 KiB writes.
template <typename Sink>
double best_rate(const std::string& data, int rounds, Sink sink) {
    double best = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < data.size(); at += 4096) {
            sink(std::string_view(data).substr(at, 4096));
        }
        const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
        best = std::max(best, static_cast<double>(data.size()) / dt.count() / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data;
    if (argc > 1 && std::string_view(argv[1]) != "-") {
        std::ifstream in(argv[1], std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t size = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 8u << 20;
    if (data.empty()) data = generate(size);
    con_use_headless();
    con_reset_for_tests();
    ansi_reset();
    const int rounds = 5;
    const double interpreted = best_rate(data, rounds, ansi_local_string);
    // The same bytes written raw: what the console model alone costs.
    const double raw = best_rate(data, rounds, [](std::string_view s) { con_write(s); });
    std::printf("ansi_local_string: %.1f MB/s (best of %d over %.1f MiB)\n", interpreted, rounds,
                static_cast<double>(data.size()) / (1 << 20));
    std::printf("con_write of the same bytes: %.1f MB/s\n", raw);
    return 0;
}
