#pragma once
// A hand-driven clock for the serial hardware model, so that receive pacing
// in tests depends on the time the test lets pass and nothing else.

#include "pc/uart16550.h"

struct UartTestClock {
    static inline long long now_ns = 0;
    static long long read() { return now_ns; }
    static void install() {
        now_ns = 1000000000LL;
        uart_model_set_clock(read);
    }
    static void remove() { uart_model_set_clock(nullptr); }
    static void advance(long long ns) { now_ns += ns; }
};

// One character (10 bits) at 115200 bps, as the model counts it.
inline constexpr long long kCharNs115200 = 10LL * 1000000000LL / 115200;
