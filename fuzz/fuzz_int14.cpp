// Random register blocks into this system's FOSSIL and DigiDriver services
// over scripted lines, with caller bytes and carrier changes between the
// calls; then the kit's own routines against a driver that answers whatever
// the input says. Nothing may crash or wait, the services still answer
// afterwards, and the kit's identification texts keep to their lengths.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/counted_string.h"
#include "doorkit/comm/digi.h"
#include "doorkit/comm/fossil.h"
#include "lines/line.h"
#include "lines/line_registry.h"
#include "lines/line_scripted.h"
#include "pc/digi_service.h"
#include "pc/fossil_service.h"

namespace {

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }
};

void check(bool ok) {
    if (!ok) std::abort();
}

ScriptedLine* g_lines[3] = {};

// One call into a service: mostly ports 0 and 1, which have lines, and now
// and then any port at all.
void service_call(Input& in) {
    const std::uint8_t how = in.byte();
    RealModeRegs r;
    r.ax = in.word();
    r.bx = in.word();
    r.cx = in.word();
    r.dx = (how & 0x0C) == 0x0C ? in.word() : static_cast<std::uint16_t>((how >> 4) & 1);
    r.es = in.word();
    r.di = in.word();
    if (how & 1) {
        fossil_service_int14(r);
    } else {
        digi_service_int14(r);
    }
}

void line_event(Input& in) {
    ScriptedLine& line = *g_lines[1 + (in.byte() & 1)];
    const std::uint8_t what = in.byte();
    switch (what & 3) {
        case 0: {
            std::string bytes;
            for (int k = what >> 3; k > 0; --k) bytes.push_back(static_cast<char>(in.byte()));
            line.push_input(bytes);
            break;
        }
        case 1:
            line.set_carrier((what & 4) != 0);
            break;
        case 2:
            line.set_cts((what & 4) != 0);
            break;
        default:
            line.take_output();
            break;
    }
}

// A driver that answers every call with registers taken from the input,
// leaving the memory the kit points it to as it finds it.
void answer_from(Input& in, RealModeRegs& r) {
    r.ax = in.word();
    r.bx = in.word();
    r.cx = in.word();
    r.es = in.word();
}

void kit_against_any_driver(Input& in) {
    fossil_set_service([&in](RealModeRegs& r) { answer_from(in, r); });
    digi_set_service([&in](RealModeRegs& r) { answer_from(in, r); });
    CountedString<255> ident;
    FossilCounts counts;
    fossil_driver_info(counts, ident);
    check(ident.size() <= kFossilIdentMax);
    // Name of up to 8, " Version[" 5 digits "] : ", a board of up to 6 or 3
    // digits, and 5 digits.
    const std::string text = digi_version_text();
    check(text.size() <= 8 + 9 + 5 + 4 + 6 + 5);
    std::uint8_t byte = 0;
    if (!digi_receive(byte)) check(byte == 0);
    if (!fossil_receive(byte)) check(byte == 0);
    fossil_set_service(nullptr);
    digi_set_service(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (int n = 1; n <= 2; ++n) {
        auto line = std::make_unique<ScriptedLine>();
        g_lines[n] = line.get();
        line_set_for_port(n, std::move(line));
    }
    fossil_service_reset();
    Input in{data, size};
    for (int steps = 0; in.more() && steps < 4096; ++steps) {
        if (in.byte() & 1)
            service_call(in);
        else
            line_event(in);
    }
    // Both services still answer a plain open on port 0.
    g_lines[1]->set_carrier(true);
    RealModeRegs init;
    init.set_ah(0x04);
    fossil_service_int14(init);
    check(init.ax == 0x1954);
    RealModeRegs open;
    open.set_ah(0x0C);
    digi_service_int14(open);
    check(open.ah() != 0xFF);
    kit_against_any_driver(in);
    fossil_service_reset();
    for (int n = 1; n <= 2; ++n) line_set_for_port(n, nullptr);
    return 0;
}
