// The DigiDriver stand-in: interrupt 14h functions over the lines.

#include "pc/digi_service.h"

#include "lines/line.h"
#include "pc/int14_codes.h"
#include "pc/int14_lines.h"

namespace {

// What function 05h reads back as the modem control register: DTR, RTS, OUT2.
constexpr std::uint8_t kMcr = 0x0B;

FarPtr name_text() {
    static const FarPtr text = realmode_place_text(kDigiServiceName);
    return text;
}

// The two status bytes for a line whose CTS (room below its high-water
// mark) the caller just looked at, so a byte sent looks at it once.
std::uint8_t line_status(Line* line, bool room) {
    std::uint8_t ah = 0;
    if (line == nullptr) return ah;
    if (int14_lines::input_waiting(*line)) ah |= kInt14DataReady;
    if (room) ah |= kInt14ThrEmpty | kInt14TxEmpty;
    return ah;
}

std::uint8_t line_status(Line* line) {
    return line_status(line, line != nullptr && line->clear_to_send());
}

std::uint8_t modem_status(Line* line, bool carrier, bool room) {
    if (line == nullptr || !carrier) return 0;
    return static_cast<std::uint8_t>(kInt14CarrierDetect | kInt14Dsr | (room ? kInt14Cts : 0));
}

// A caller polling for the transmitter gets the line flushed, with a short
// pause while it stays full, rather than a busy loop.
void status(RealModeRegs& regs, Line* line) {
    if (line != nullptr && !line->clear_to_send()) int14_lines::wait_room(*line);
    const bool carrier = line != nullptr && line->carrier();
    const bool room = line != nullptr && line->clear_to_send();
    regs.set_ax(line_status(line, room), modem_status(line, carrier, room));
}

// One look at the carrier and one at CTS serve the send and its answer; a
// byte that goes in through the line's window needs neither.
void send(RealModeRegs& regs, Line* line) {
    if (line != nullptr && line->put_fast(regs.al())) [[likely]] {
        bool looked = false;
        const bool input = int14_lines::input_waiting_after_put(*line, looked);
        regs.set_ax(static_cast<std::uint8_t>((input ? kInt14DataReady : 0) | kInt14ThrEmpty |
                                              kInt14TxEmpty),
                    modem_status(line, true, true));
        return;
    }
    const bool carrier = line != nullptr && line->carrier();
    bool room = false;
    if (carrier) {
        room = line->write_byte(regs.al());
        if (!room) {
            line->flush();
            room = line->clear_to_send();
        }
    } else {
        room = line != nullptr && line->clear_to_send();
    }
    regs.set_ax(line_status(line, room), modem_status(line, carrier, room));
}

void receive(RealModeRegs& regs, Line* line) {
    std::uint8_t byte = 0;
    if (line != nullptr && line->read(&byte, 1) == 1) {
        regs.set_ax(static_cast<std::uint8_t>(line_status(line) & ~kInt14DataReady), byte);
    } else {
        regs.set_ax(kInt14TimedOut, 0);
    }
}

// Function 06h: the driver's name, its version, and the board type, which a
// stand-in without a DigiBoard refuses.
void driver_info(RealModeRegs& regs) {
    switch (regs.al()) {
        case kDigiInfoName: {
            const FarPtr name = name_text();
            regs.es = name.segment;
            regs.bx = name.offset;
            regs.set_ah(0);
            break;
        }
        case kDigiInfoVersion:
            regs.ax = kDigiServiceVersion;
            regs.bx = kDigiServiceVersion;
            break;
        default:
            regs.set_ah(kDigiRefused);
            break;
    }
}

void port_function(RealModeRegs& regs, Line* line) {
    switch (regs.ah()) {
        case kDigiSend:
            send(regs, line);
            break;
        case kDigiReceive:
            receive(regs, line);
            break;
        case kDigiStatus:
            status(regs, line);
            break;
        case kDigiModemControl:
            regs.bx = kMcr;
            regs.set_ah(0);
            break;
        case kDigiOpen:
            regs.set_ah(line == nullptr ? kDigiRefused : 0);
            break;
        case kDigiDrain:
            if (line != nullptr) int14_lines::drain(*line);
            regs.set_ah(0);
            break;
        default:
            // 09h (speed from the board's setup) and F4h (port options):
            // a line has nothing to change for them.
            regs.set_ah(0);
            break;
    }
}

}  // namespace

void digi_service_int14(RealModeRegs& regs) {
    if (regs.ah() == kDigiDriverInfo) {
        driver_info(regs);
        return;
    }
    if (regs.dx >= kDigiServicePorts) {
        regs.set_ah(kDigiRefused);
        return;
    }
    port_function(regs, int14_lines::line(regs.dx));
}
