// The speed table and the speed test's program state.

#include "speedprobe/speed_table.h"

#include <cstdlib>

SpeedTestState speed_test;

std::int32_t speed_for_key(char key) {
    if (key == '0') return 0;
    for (const SpeedChoice& choice : kSpeedTable)
        if (choice.key == key) return choice.modem_speed;
    return 0;
}

std::int32_t speed_weight(std::int32_t modem_speed) {
    return 60000 - std::abs(6000 - modem_speed);
}
