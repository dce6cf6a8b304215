// The door's clock: elapsed time since the start and the minutes left.

#include "console/console.h"
#include "doorkit/door/door.h"

namespace {

DoorTime console_clock() {
    const ConClock c = con_clock();
    return {static_cast<std::uint16_t>(c.hour), static_cast<std::uint16_t>(c.minute),
            static_cast<std::uint16_t>(c.second)};
}

DoorClockFn g_clock = console_clock;

}  // namespace

DoorTime door_now() {
    return g_clock();
}

void door_set_clock(DoorClockFn clock) {
    g_clock = clock ? clock : console_clock;
}

// One midnight crossing is allowed: an hour below the start hour is the next day.
DoorTime door_elapsed(const DoorTime& now, const DoorTime& start) {
    std::int32_t hour = now.hour;
    if (hour < start.hour) hour += 24;
    std::int32_t diff = (now.minute * 60 + hour * 3600 + now.second) -
                        (start.minute * 60 + start.hour * 3600 + start.second);
    DoorTime out;
    out.hour = static_cast<std::uint16_t>(diff >= 3600 ? diff / 3600 : 0);
    diff -= (diff / 3600) * 3600;
    out.minute = static_cast<std::uint16_t>(diff >= 60 ? diff / 60 : 0);
    diff -= (diff / 60) * 60;
    out.second = static_cast<std::uint16_t>(diff);
    return out;
}

// Elapsed seconds do not count: the result drops at each whole elapsed minute.
std::int16_t door_minutes_left() {
    const DoorSession& s = door_session;
    const DoorTime e = door_elapsed(door_now(), s.start_time);
    const std::int32_t used = e.hour * 60 + e.minute;
    return static_cast<std::int16_t>(s.time_adjust + (s.time_left - used));
}
