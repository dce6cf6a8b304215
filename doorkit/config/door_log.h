#pragma once
// The door log that LOGFILE names: one whole line per event, appended, each
// starting with the local time (ISO-8601) and "node N", so that the nodes of
// a board can share one file. This is the writer; the door's start and end
// lines are written by doorkit/door/door_log.h.

#include <string>
#include <string_view>

// Opens the log (a DOS or host path) for appending, never waiting: a regular
// file (made when missing) or a FIFO that a logger reads. Anything else, or a
// log that cannot be opened, is reported once on standard error and the door
// goes on without it; a line the log cannot take at once is dropped.
void door_log_open(std::string_view path);
// "--check": LOGFILE is read but no log is opened, so none is made.
void door_log_keep_closed();
// Closes the log; events are dropped until it is opened again.
void door_log_close();
bool door_log_is_open();

// Appends one line: "<time> node <N> <text>"; control characters in the
// text (a name from a drop file) become "?" so a line stays one line.
void door_log_event(std::string_view text);

// The reason the door is ending ("carrier lost", "time up", "eject", "idle",
// "start-up failed: ..."), set just before the ending; the end line reports
// it. Empty until one is set.
void door_log_set_end_reason(std::string_view reason);
const std::string& door_log_end_reason();

// The line as written at time `when` (for tests): "<time> node <N> <text>\n".
std::string door_log_format(std::string_view iso_time, int node, std::string_view text);
// Local time as ISO-8601 with its offset: 2026-12-24T03:50:12+01:00.
std::string door_log_time_now();
