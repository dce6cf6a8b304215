// The FOSSIL stand-in: interrupt 14h functions over the lines.

#include "pc/fossil_service.h"

#include <array>

#include "lines/line.h"
#include "lines/line_registry.h"
#include "pc/int14_codes.h"

namespace {

// What the service keeps per port.
struct FossilPort {
    bool initialised = false;
    std::uint8_t line_byte = 0x03;  // last speed and framing set; 8N1 at start
};

std::array<FossilPort, kFossilServicePorts> g_ports;

constexpr std::uint8_t kStandardVersion = 5;
constexpr std::uint8_t kDriverRevision = 1;
constexpr std::uint8_t kHighestFunction = kFossilDriverInfo;
constexpr std::uint16_t kBufferSize = 2048;
constexpr std::uint16_t kRecordSize = 19;

// Speeds of the line byte's bits 7 to 5, as the FOSSIL standard numbers them.
constexpr std::array<std::int32_t, 8> kSpeeds{19200, 38400, 300, 600, 1200, 2400, 4800, 9600};

FarPtr ident_text() {
    static const FarPtr text = realmode_place_text(kFossilServiceIdent);
    return text;
}

// The carrier as the caller just looked at it, so that a byte sent costs
// one look at the line's carrier, not two.
std::uint16_t status(Line* line, bool carrier) {
    std::uint8_t ah = 0;
    std::uint8_t al = kInt14FossilAlwaysSet;
    if (line != nullptr) {
        if (int14_lines::input_waiting(*line)) ah |= kInt14DataReady;
        if (line->clear_to_send()) ah |= kInt14ThrEmpty | kInt14TxEmpty;
        if (carrier) al |= kInt14CarrierDetect;
    }
    return static_cast<std::uint16_t>((ah << 8) | al);
}

std::uint16_t status(Line* line) {
    return status(line, line != nullptr && line->carrier());
}

// Function 00h: speed from bits 7-5, parity 4-3, stop bits 2, data bits 1-0.
void set_line(Line* line, FossilPort& port, std::uint8_t value) {
    port.line_byte = value;
    if (line == nullptr) return;
    const int parity_bits = (value >> 3) & 0x03;
    const char parity = parity_bits == 1 ? 'O' : parity_bits == 3 ? 'E' : 'N';
    line->set_speed(kSpeeds[value >> 5], (value & 0x03) + 5, parity, (value & 0x04) ? 2 : 1);
}

void put_word(FarPtr at, std::uint16_t offset, std::uint16_t value) {
    realmode_poke(at, offset, static_cast<std::uint8_t>(value & 0xFF));
    realmode_poke(at, static_cast<std::uint16_t>(offset + 1),
                  static_cast<std::uint8_t>(value >> 8));
}

// Function 1Bh: the 19-byte record, cut to the CX bytes the caller asked for.
void driver_info(RealModeRegs& regs, const FossilPort& port) {
    const FarPtr scratch = [] {
        static const FarPtr at = realmode_alloc(kRecordSize);
        return at;
    }();
    const FarPtr ident = ident_text();
    put_word(scratch, 0, kRecordSize);
    realmode_poke(scratch, 2, kStandardVersion);
    realmode_poke(scratch, 3, kDriverRevision);
    put_word(scratch, 4, ident.offset);
    put_word(scratch, 6, ident.segment);
    for (std::uint16_t at = 8; at < 16; at = static_cast<std::uint16_t>(at + 2)) {
        put_word(scratch, at, kBufferSize);
    }
    realmode_poke(scratch, 16, 80);  // screen width and height
    realmode_poke(scratch, 17, 25);
    realmode_poke(scratch, 18, port.line_byte);
    const FarPtr to{regs.es, regs.di};
    const std::uint16_t n = regs.cx < kRecordSize ? regs.cx : kRecordSize;
    for (std::uint16_t i = 0; i < n; ++i) realmode_poke(to, i, realmode_peek(scratch, i));
    regs.ax = n;
}

// Function 04h: the signature, the highest function served and the revision.
void initialise(RealModeRegs& regs, FossilPort& port, Line* line) {
    if (line == nullptr) {
        regs.ax = 0;
        return;
    }
    port.initialised = true;
    regs.ax = kFossilSignature;
    regs.bx = static_cast<std::uint16_t>((kStandardVersion << 8) | kHighestFunction);
}

void receive(RealModeRegs& regs, Line* line) {
    std::uint8_t byte = 0;
    if (line != nullptr && int14_lines::wait_byte(*line, byte)) {
        regs.set_ax(0, byte);
    } else {
        regs.set_ax(kInt14TimedOut, 0);
    }
}

// The answer to a byte queued while the carrier held: the status as
// status(line, true) gives it, with the CTS the queueing gave, unless the
// look for input found the caller gone meanwhile.
[[gnu::always_inline]] inline std::uint16_t sent_status(Line& line, bool cts, bool input,
                                                        bool looked) {
    std::uint8_t ah = input ? kInt14DataReady : 0;
    if (looked ? line.clear_to_send() : cts) ah |= kInt14ThrEmpty | kInt14TxEmpty;
    return static_cast<std::uint16_t>((ah << 8) | kInt14FossilAlwaysSet | kInt14CarrierDetect);
}

[[gnu::always_inline]] inline void transmit(RealModeRegs& regs, Line* line) {
    if (line == nullptr) {
        regs.ax = status(line);
        return;
    }
    bool looked = false;
    if (line->put_fast(regs.al())) [[likely]] {
        const bool input = int14_lines::input_waiting_after_put(*line, looked);
        regs.ax = sent_status(*line, true, input, looked);
        return;
    }
    const bool room = line->clear_to_send() || int14_lines::wait_room(*line);
    const bool carrier = line->carrier();
    if (!room || !carrier) {
        regs.ax = status(line, carrier);
        return;
    }
    const bool cts = line->write_byte(regs.al());
    const bool input = int14_lines::input_waiting(*line, looked);
    regs.ax = sent_status(*line, cts, input, looked);
}

// The functions that need the port's line; the others are served above it.
void port_function(RealModeRegs& regs, FossilPort& port, std::uint16_t index) {
    Line* line = int14_lines::line(index);
    switch (regs.ah()) {
        case kFossilSetSpeed:
            set_line(line, port, regs.al());
            regs.ax = status(line);
            break;
        case kFossilTransmit:
            transmit(regs, line);
            break;
        case kFossilReceive:
            receive(regs, line);
            break;
        case kFossilStatus:
            regs.ax = status(line);
            break;
        case kFossilInit:
            initialise(regs, port, line);
            break;
        case kFossilFlushOutput:
            if (line != nullptr) int14_lines::drain(*line);
            break;
        case kFossilPurgeInput:
            if (line != nullptr) int14_lines::discard_input(*line);
            break;
        default:
            break;
    }
}

}  // namespace

void fossil_service_int14(RealModeRegs& regs) {
    const std::uint16_t index = regs.dx;
    if (index >= kFossilServicePorts) {
        regs.ax = 0;  // no such port: no signature, no status
        return;
    }
    if (regs.ah() == kFossilTransmit) {  // every byte sent: straight there
        transmit(regs, int14_lines::line(index));
        return;
    }
    FossilPort& port = g_ports[index];
    switch (regs.ah()) {
        case kFossilDeinit:
            // The line stays up after de-initialising, as DTR does on a PC.
            if (Line* line = line_if_open(index + 1)) line->flush();
            port.initialised = false;
            break;
        case kFossilPurgeOutput:
            // A line cannot take back bytes it has queued; they go out.
            break;
        case kFossilDriverInfo:
            driver_info(regs, port);
            break;
        default:
            port_function(regs, port, index);
            break;
    }
}

void fossil_service_reset() {
    g_ports.fill(FossilPort{});
}
