// Hands what the caller's ,detect line found to the door log.

#include <string>

#include "doorkit/config/door_log.h"
#include "doorkit/config/door_session.h"
#include "doorkit/door/door_start.h"
#include "lines/line.h"
#include "lines/line_registry.h"

void (*door_charset_log)(std::string_view entry) = door_log_event;

void door_note_charset() {
    const std::string_view found = line_detected_charset(door_session.com_port);
    if (found.empty() || door_charset_log == nullptr) return;
    door_charset_log("charset " + std::string(found));
}
