// The caller's UTF-8 both ways, the kit's translation beside iconv(3)
// converting the same bytes between CP437 and UTF-8: a display file of text
// with colour changes, and an ANSI screen drawn mostly in box and block
// glyphs. Throughput is the door's CP437 bytes per second either way.

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lines/charset.h"

namespace {

constexpr std::size_t kBytes = 4 << 20;

// Text lines with a colour change every fourth line, as bench_remote_share.sh shows.
std::string display_text() {
    std::string s;
    char line[96];
    for (int n = 0; s.size() < kBytes; ++n) {
        if (n % 4 == 0) s += "\x1b[1;3" + std::to_string(n % 8) + "m";
        std::snprintf(line, sizeof line, "%06d the quick brown fox jumps over the lazy dog 0123456789 \r\n", n);
        s += line;
    }
    return s;
}

// Boxes, shading and accented names: most bytes are upper codes.
std::string glyph_screen() {
    const std::string row = "\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xbb \xb0\xb1\xb2\xdb\xdb\xb2\xb1\xb0 \xba Fran\x87ois \x82t\x82 \xba "
                            "\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xbc \xe0\xe1\xe2\xe3 \x9c\x9d\x9e \xae\xaf\r\n";
    std::string s;
    for (int n = 0; s.size() < kBytes; ++n) {
        if (n % 8 == 0) s += "\x1b[0;1;44m";
        s += row;
    }
    return s;
}

const std::string& door_bytes(int which) {
    static const std::string display = display_text();
    static const std::string glyphs = glyph_screen();
    return which == 0 ? display : glyphs;
}

std::string encode_all(const std::string& in) {
    Utf8Output enc;
    std::string out;
    enc.encode(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), out);
    return out;
}

const std::string& wire_bytes(int which) {
    static const std::string display = encode_all(door_bytes(0));
    static const std::string glyphs = encode_all(door_bytes(1));
    return which == 0 ? display : glyphs;
}

// One whole conversion through iconv; the output buffer is made once.
void iconv_all(iconv_t cd, const std::string& in, std::string& out) {
    char* from = const_cast<char*>(in.data());
    std::size_t from_left = in.size();
    char* to = out.data();
    std::size_t to_left = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1)) std::abort();
    out.resize(out.size() - to_left);
}

void BM_KitEncode(benchmark::State& state) {
    const std::string& in = door_bytes(static_cast<int>(state.range(0)));
    Utf8Output enc;
    std::string out;
    for (auto _ : state) {
        out.clear();
        enc.encode(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void BM_IconvEncode(benchmark::State& state) {
    const std::string& in = door_bytes(static_cast<int>(state.range(0)));
    iconv_t cd = iconv_open("UTF-8", "CP437");
    std::string out;
    for (auto _ : state) {
        out.assign(in.size() * 3, '\0');
        iconv_all(cd, in, out);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void BM_KitDecode(benchmark::State& state) {
    const std::string& in = wire_bytes(static_cast<int>(state.range(0)));
    Utf8Input dec;
    std::string out;
    out.reserve(in.size());
    for (auto _ : state) {
        out.clear();
        dec.decode(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

void BM_IconvDecode(benchmark::State& state) {
    const std::string& in = wire_bytes(static_cast<int>(state.range(0)));
    iconv_t cd = iconv_open("CP437", "UTF-8");
    std::string out;
    for (auto _ : state) {
        out.assign(in.size(), '\0');
        iconv_all(cd, in, out);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

}  // namespace

// 0: the display file; 1: the glyph screen.
BENCHMARK(BM_KitEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
