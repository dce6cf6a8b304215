#pragma once
// The door's start and end lines in the door log (the writer and the
// sysop's events are in doorkit/config/door_log.h).

#include <string_view>

#include "doorkit/config/door_log.h"

// The start line: program, caller, line kind and the drop file read.
void door_log_start(std::string_view line_kind, std::string_view drop_file);
// The end line: the reason (or one told by the exit code: 0 normal, 255
// Break, above 128 a signal, else a run-time error), the exit code, the
// minutes used. Written once. A negative code (a return from main, whose
// code is not known here) counts as a normal end and is not shown.
void door_log_end(int exit_code);
