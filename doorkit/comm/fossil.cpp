// The FOSSIL calls on interrupt 14h.

#include "doorkit/comm/fossil.h"

#include <utility>

#include "pc/fossil_service.h"
#include "pc/int14_codes.h"

std::uint16_t fossil_port = 0;

namespace {

Int14Service g_service;

void dispatch(RealModeRegs& regs) {
    if (g_service) {
        g_service(regs);
    } else {
        fossil_service_int14(regs);
    }
}

// One call of interrupt 14h with the function in AH and the port in DX.
RealModeRegs fossil_call(std::uint8_t function, RealModeRegs regs = {}) {
    regs.set_ah(function);
    regs.dx = fossil_port;
    dispatch(regs);
    return regs;
}

// A speed band of the standard table; the first band that holds the speed wins.
struct SpeedBand {
    std::int32_t low;
    std::int32_t high;
    std::uint8_t code;
};

constexpr std::int32_t kNoLimit = 0x7FFFFFFF;

constexpr SpeedBand kSpeedBands[] = {
    {76801, kNoLimit, 0x80}, {57601, 76800, 0x60}, {300, 300, 0x40},     {600, 600, 0x60},
    {1200, 1200, 0x80},      {2400, 2400, 0xA0},   {4800, 4800, 0xC0},   {9600, 9600, 0xE0},
    {9601, 19200, 0x00},     {19201, 38400, 0x20}, {38401, 57600, 0x40},
};

// The line byte's low bits: 8 data bits, no parity, 1 stop bit.
constexpr std::uint8_t kLine8N1 = 0x03;

// The value BNU takes in BX and CX as leave to go above 38400.
constexpr std::uint16_t kBnuHighSpeed = 0x69DC;

std::uint16_t record_word(FarPtr record, std::uint16_t at) {
    return static_cast<std::uint16_t>(
        realmode_peek(record, at) |
        (realmode_peek(record, static_cast<std::uint16_t>(at + 1)) << 8));
}

// The kit's own copy of the information record, zero until the driver fills it.
FarPtr info_record() {
    static const FarPtr record = realmode_alloc(kFossilInfoSize);
    return record;
}

}  // namespace

void fossil_set_service(Int14Service service) {
    g_service = std::move(service);
}

bool fossil_init() {
    return fossil_call(kFossilInit).ax == kFossilSignature;
}

void fossil_deinit() {
    fossil_call(kFossilDeinit);
}

// The same call as fossil_call(kFossilTransmit), with the registers in place: it runs
// for every byte sent, and copying the answer back costs more than the call.
void fossil_send(std::uint8_t byte) {
    RealModeRegs regs;
    regs.ax = static_cast<std::uint16_t>((kFossilTransmit << 8) | byte);
    regs.dx = fossil_port;
    dispatch(regs);
}

bool fossil_char_ready() {
    return (fossil_call(kFossilStatus).ah() & kInt14DataReady) != 0;
}

bool fossil_carrier() {
    return (fossil_call(kFossilStatus).al() & kInt14CarrierDetect) != 0;
}

bool fossil_receive(std::uint8_t& byte) {
    byte = 0;
    if ((fossil_call(kFossilStatus).ah() & kInt14DataReady) == 0) return false;
    byte = fossil_call(kFossilReceive).al();
    return true;
}

void fossil_flush_output() {
    fossil_call(kFossilFlushOutput);
}

void fossil_purge_output() {
    fossil_call(kFossilPurgeOutput);
}

void fossil_purge_input() {
    fossil_call(kFossilPurgeInput);
}

std::uint8_t fossil_speed_code(std::int32_t speed) {
    for (const SpeedBand& band : kSpeedBands) {
        if (speed >= band.low && speed <= band.high) return band.code;
    }
    return 0x00;
}

void fossil_set_speed(std::int32_t speed) {
    RealModeRegs regs;
    regs.set_al(static_cast<std::uint8_t>(fossil_speed_code(speed) + kLine8N1));
    fossil_call(kFossilSetSpeed, regs);
}

// BNU keeps the standard codes up to 38400 and has its own above, where it
// wants the 69DCh marker before it goes faster.
void fossil_set_speed_bnu(std::int32_t speed) {
    RealModeRegs regs;
    std::uint8_t code = fossil_speed_code(speed);
    if (speed > 38400) {
        code = speed <= 57600 ? 0x60 : 0x80;
        regs.bx = kBnuHighSpeed;
        regs.cx = kBnuHighSpeed;
    }
    regs.set_al(static_cast<std::uint8_t>(code + kLine8N1));
    fossil_call(kFossilSetSpeed, regs);
}

void fossil_driver_info(FossilCounts& counts, CountedString<255>& identification) {
    const FarPtr record = info_record();
    RealModeRegs regs;
    regs.cx = kFossilInfoSize;
    regs.es = record.segment;
    regs.di = record.offset;
    fossil_call(kFossilDriverInfo, regs);
    counts.input_size = record_word(record, kFossilInfoInputSize);
    counts.input_free = record_word(record, kFossilInfoInputFree);
    counts.output_size = record_word(record, kFossilInfoOutputSize);
    counts.output_free = record_word(record, kFossilInfoOutputFree);
    const FarPtr ident{record_word(record, kFossilInfoIdent + 2),
                       record_word(record, kFossilInfoIdent)};
    // A record the driver never filled points nowhere; nothing is read then.
    identification = ident.is_null() ? std::string() : realmode_read_text(ident, kFossilIdentMax);
}
