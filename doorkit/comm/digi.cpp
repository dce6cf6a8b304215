// The DigiDriver calls on interrupt 14h.

#include "doorkit/comm/digi.h"

#include <utility>

#include "pc/digi_service.h"
#include "pc/int14_codes.h"

std::uint16_t digi_port = 0;
bool digi_tx_ready = false;

namespace {

Int14Service g_service;

// The longest driver name the kit takes.
constexpr std::uint16_t kNameMax = 8;

// One call of interrupt 14h with the function in AH and the port in DX.
void dispatch(RealModeRegs& regs) {
    if (g_service) {
        g_service(regs);
    } else {
        digi_service_int14(regs);
    }
}

RealModeRegs digi_call(std::uint8_t function, RealModeRegs regs = {}) {
    regs.set_ah(function);
    regs.dx = digi_port;
    dispatch(regs);
    return regs;
}

RealModeRegs digi_call_al(std::uint8_t function, std::uint8_t al) {
    RealModeRegs regs;
    regs.set_al(al);
    return digi_call(function, regs);
}

}  // namespace

void digi_set_service(Int14Service service) {
    g_service = std::move(service);
}

// The port is usable unless the driver refuses it; the other two calls are
// made either way.
bool digi_open() {
    const bool accepted = digi_call(kDigiOpen).ah() != kDigiRefused;
    digi_call_al(kDigiPortOptions, 0x00);
    digi_call_al(kDigiModemControl, 0x00);
    digi_tx_ready = false;
    return accepted;
}

bool digi_char_ready() {
    return (digi_call(kDigiStatus).ah() & kInt14DataReady) != 0;
}

bool digi_carrier() {
    const RealModeRegs answer = digi_call(kDigiStatus);
    digi_tx_ready = (answer.ah() & kInt14ThrEmpty) != 0;
    return (answer.al() & kInt14CarrierDetect) != 0;
}

// The same call as digi_call_al(kDigiSend, byte), with the registers in place: it
// runs for every byte sent, and copying the answer back costs more than the call.
void digi_send(std::uint8_t byte) {
    RealModeRegs regs;
    regs.ax = static_cast<std::uint16_t>((kDigiSend << 8) | byte);
    regs.dx = digi_port;
    dispatch(regs);
    digi_tx_ready = (regs.ah() & kInt14ThrEmpty) != 0;
}

// A byte that came with a time-out, framing, parity or overrun error is dropped.
bool digi_receive(std::uint8_t& byte) {
    byte = 0;
    if (!digi_char_ready()) return false;
    const RealModeRegs answer = digi_call(kDigiReceive);
    if ((answer.ah() & kInt14ReceiveErrors) != 0) return false;
    byte = answer.al();
    return true;
}

void digi_set_speed() {
    digi_call(kDigiSetSpeed);
}

void digi_drain() {
    digi_call(kDigiDrain);
}

// Name, version and board type, joined as the start-up report shows them.
std::string digi_version_text() {
    std::string name;
    std::string middle;
    std::string board;
    std::string tail = " ";
    const RealModeRegs named = digi_call_al(kDigiDriverInfo, kDigiInfoName);
    // A refused name request carries no pointer worth following.
    const FarPtr name_at{named.es, named.bx};
    if (named.ah() != kDigiRefused && !name_at.is_null()) {
        name = realmode_read_text(name_at, kNameMax);
    }
    const RealModeRegs version = digi_call_al(kDigiDriverInfo, kDigiInfoVersion);
    if (version.ah() != kDigiRefused) {
        middle = " Version[" + std::to_string(version.bx) + "] : ";
        tail = std::to_string(version.ax);
    }
    const RealModeRegs typed = digi_call_al(kDigiDriverInfo, kDigiInfoBoard);
    if (typed.ah() != kDigiRefused) {
        const std::uint8_t type = typed.al();
        board =
            type >= 1 && type <= 5 ? std::string(digi_board_names[type - 1]) : std::to_string(type);
    }
    return name + middle + board + tail;
}
