#pragma once
// Interrupt 14h as the FOSSIL and DigiDriver routines reach it. On this
// system each driver's interrupt is a stand-in service under pc/;
// tests put a recording fake in its place to see every call's registers.

#include <functional>

#include "pc/realmode_memory.h"

using Int14Service = std::function<void(RealModeRegs&)>;
