// Any register block a program could pass to the two interrupt 14h
// stand-ins is answered without a crash or a wait, over a scripted line.

#include <gtest/gtest.h>

#include <random>

#include "pc/digi_service.h"
#include "pc/fossil_service.h"
#include "scripted_port.h"

namespace {

TEST(Int14Robustness, RandomCallsAreAnsweredAndNeverWait) {
    ScriptedPort com1(1);
    ScriptedPort com2(2);
    std::mt19937 rng(1954);
    const FarPtr scratch = realmode_alloc(64);
    for (int i = 0; i < 20000; ++i) {
        if (i % 97 == 0) com1.line().push_input("abc\xFF");
        if (i % 1013 == 0) com2.line().set_carrier(i % 2 == 0);
        RealModeRegs r;
        r.ax = static_cast<std::uint16_t>(rng());
        r.bx = static_cast<std::uint16_t>(rng());
        r.cx = static_cast<std::uint16_t>(rng() % 40);
        r.dx = static_cast<std::uint16_t>(rng() % 3 == 0 ? 8 + rng() % 65528 : rng() % 2);
        r.es = scratch.segment;
        r.di = static_cast<std::uint16_t>(rng() % 32);
        if (rng() % 2 == 0) {
            fossil_service_int14(r);
        } else {
            digi_service_int14(r);
        }
    }
    // The stand-ins still work after all that.
    RealModeRegs init;
    init.set_ah(0x04);
    fossil_service_int14(init);
    EXPECT_EQ(init.ax, 0x1954);
    fossil_service_reset();
}

}  // namespace
