// The DigiDriver calls on interrupt 14h.

#include "doorkit/comm/digi.h"

#include <utility>

#include "platform/digi_service.h"

std::uint16_t digi_port = 0;
bool digi_tx_ready = false;

namespace {

Int14Service g_service;

// The answer that refuses a request.
constexpr std::uint8_t kRefused = 0xFF;

// AH bits of a status, send or receive answer.
constexpr std::uint8_t kDataReady = 0x01;
constexpr std::uint8_t kTxEmpty = 0x20;
constexpr std::uint8_t kReceiveErrors = 0x80 | 0x08 | 0x04 | 0x02;

// AL bit of a status answer.
constexpr std::uint8_t kCarrierDetect = 0x80;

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
    const bool accepted = digi_call(0x0C).ah() != kRefused;
    digi_call_al(0xF4, 0x00);
    digi_call_al(0x05, 0x00);
    digi_tx_ready = false;
    return accepted;
}

bool digi_char_ready() {
    return (digi_call(0x03).ah() & kDataReady) != 0;
}

bool digi_carrier() {
    const RealModeRegs answer = digi_call(0x03);
    digi_tx_ready = (answer.ah() & kTxEmpty) != 0;
    return (answer.al() & kCarrierDetect) != 0;
}

// The same call as digi_call_al(01h, byte), with the registers in place: it
// runs for every byte sent, and copying the answer back costs more than the call.
void digi_send(std::uint8_t byte) {
    RealModeRegs regs;
    regs.ax = static_cast<std::uint16_t>(0x0100 | byte);
    regs.dx = digi_port;
    dispatch(regs);
    digi_tx_ready = (regs.ah() & kTxEmpty) != 0;
}

// A byte that came with a time-out, framing, parity or overrun error is dropped.
bool digi_receive(std::uint8_t& byte) {
    byte = 0;
    if (!digi_char_ready()) return false;
    const RealModeRegs answer = digi_call(0x02);
    if ((answer.ah() & kReceiveErrors) != 0) return false;
    byte = answer.al();
    return true;
}

void digi_set_speed() {
    digi_call(0x09);
}

void digi_drain() {
    digi_call(0x11);
}

// Name, version and board type, joined as the start-up report shows them.
std::string digi_version_text() {
    std::string name;
    std::string middle;
    std::string board;
    std::string tail = " ";
    const RealModeRegs named = digi_call_al(0x06, 0xFF);
    // A refused name request carries no pointer worth following.
    const FarPtr name_at{named.es, named.bx};
    if (named.ah() != kRefused && !name_at.is_null()) {
        name = realmode_read_text(name_at, kNameMax);
    }
    const RealModeRegs version = digi_call_al(0x06, 0x01);
    if (version.ah() != kRefused) {
        middle = " Version[" + std::to_string(version.bx) + "] : ";
        tail = std::to_string(version.ax);
    }
    const RealModeRegs typed = digi_call_al(0x06, 0x02);
    if (typed.ah() != kRefused) {
        const std::uint8_t type = typed.al();
        board =
            type >= 1 && type <= 5 ? std::string(digi_board_names[type - 1]) : std::to_string(type);
    }
    return name + middle + board + tail;
}
