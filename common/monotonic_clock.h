#pragma once
// The one clock of the program's waits, deadlines and pacing: CLOCK_MONOTONIC
// in nanoseconds. Safe in a signal handler (clock_gettime is).

#include <ctime>

inline long long monotonic_ns() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}
