// The clock of the lines' output bookkeeping and waits.

#include "lines/line.h"

#include <ctime>

long long line_clock_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
