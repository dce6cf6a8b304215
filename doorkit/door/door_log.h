#pragma once
// The door log that LOGFILE names: one whole line per event, appended, each
// starting with the local time (ISO-8601) and "node N", so that the nodes of
// a board can share one file: the start, the sysop's actions and the end.

#include <string>
#include <string_view>

// Opens the log (a DOS or host path) for appending; a log that cannot be
// opened is reported once on standard error and the door goes on without it.
void door_log_open(std::string_view path);
// Closes the log; events are dropped until it is opened again.
void door_log_close();
bool door_log_is_open();

// Appends one line: "<time> node <N> <text>"; control characters in the
// text (a name from a drop file) become "?" so a line stays one line.
void door_log_event(std::string_view text);

// The reason the door is ending ("carrier lost", "time up", "eject", "idle"),
// set just before the ending; the end line reports it.
void door_log_set_end_reason(std::string_view reason);
// The start line: program, caller, line kind and the drop file read.
void door_log_start(std::string_view line_kind, std::string_view drop_file);
// The end line: the reason (or one told by the exit code: 0 normal, 255
// Break, above 128 a signal, else a run-time error), the exit code, the
// minutes used. Written once. A negative code (a return from main, whose
// code is not known here) counts as a normal end and is not shown.
void door_log_end(int exit_code);

// The line as written at time `when` (for tests): "<time> node <N> <text>\n".
std::string door_log_format(std::string_view iso_time, int node, std::string_view text);
// Local time as ISO-8601 with its offset: 2026-12-24T03:50:12+01:00.
std::string door_log_time_now();
