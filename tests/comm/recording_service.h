#pragma once
// A recording interrupt 14h for the FOSSIL and DigiDriver routines: it keeps
// the registers of every call as they went in and answers through a
// function the test gives.

#include <cstdint>
#include <functional>
#include <vector>

#include "doorkit/comm/int14.h"

struct RecordingService {
    std::vector<RealModeRegs> calls;
    std::function<void(RealModeRegs&)> answer = [](RealModeRegs&) {};

    Int14Service service() {
        return [this](RealModeRegs& regs) {
            calls.push_back(regs);
            answer(regs);
        };
    }

    // The function numbers (AH) of the calls, in order.
    std::vector<std::uint8_t> functions() const {
        std::vector<std::uint8_t> out;
        for (const RealModeRegs& r : calls) out.push_back(r.ah());
        return out;
    }
};
