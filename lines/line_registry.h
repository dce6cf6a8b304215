#pragma once
// The lines of ports 1 to 8, opened from VESTRA_COM<n> when first asked for,
// flushed at every wait and closed at exit.

#include <memory>
#include <string>
#include <string_view>

#include "lines/line.h"

// The line of port n (1 to 8), opened from VESTRA_COM<n> when first asked
// for (unset: /dev/ttyS<n-1>). A line that cannot be opened gives nullptr;
// the message naming the variable and the reason goes to standard error
// (after the terminal is restored when standard error is the terminal).
namespace line_registry {
// Port n's line once it is open (nullptr before, and for a line that could
// not be opened): the stand-ins ask for it with every byte.
inline Line* open_lines[9] = {};
Line* line_for_port_slow(int n);
}  // namespace line_registry
inline Line* line_for_port(int n) {
    if (n >= 1 && n <= 8) [[likely]]
        if (Line* line = line_registry::open_lines[n]) return line;
    return line_registry::line_for_port_slow(n);
}
// The line of port n if it is already open, without opening it.
Line* line_if_open(int n);
// The value VESTRA_COM<n> names (the default device when unset).
std::string line_value_for_port(int n);
// What the probe of port n's ,detect line found, "utf8" or "cp437", for the
// door log; empty when the line is not open or its value names the set.
std::string_view line_detected_charset(int n);

// Puts a line in place of port n's (tests: a scripted line); nullptr forgets
// it, so the next line_for_port opens from the environment again. UART n
// lets go of the old line and takes port n's line at its next access.
void line_set_for_port(int n, std::unique_ptr<Line> line);

// Every open line: flush output (the waits call this).
void lines_flush_all();
// The lines' part in the console's waits (a delay, local line input): flushes
// them and gives how soon to look again (milliseconds; -1 when no output is
// left queued), since a descriptor that is full now takes more later.
int lines_flush_and_watch();
// Waits up to ms for a line whose queue is above its high-water mark to
// take more, so a spin-wait on CTS does not spin the CPU.
void lines_wait_output(int ms);
// For the output waits (lines/output_wait.h): when output last moved on
// the open lines that hold some (now_ms when none does); the stall rules over
// them, ending every caller they find dead (true when one was); and a pause of
// up to ms for a line that holds output to take more.
long long lines_output_moved_ms(long long now_ms);
bool lines_end_stalled_callers(long long since_ms, long long now_ms);
void lines_wait_moving(int ms);
// Some open line has buffered input (no system call).
bool lines_have_buffered_input();
// For an idle wait: flushes the lines and gives how long the wait may sleep
// before they need a look that no descriptor of theirs would wake it for
// (milliseconds; -1: none): bytes already taken in, output still queued, a
// serial device's carrier (DCD gives no descriptor event).
int lines_idle_limit_ms();
// Descriptors of the open lines to poll for input; gives how many were
// stored in fds (at most max).
int lines_poll_fds(int* fds, int max);
// Some VESTRA_COM<n> is "stdio": a caller takes standard input and output.
bool lines_use_stdio();

// Called with n whenever port n's line is put in place or forgotten
// (line_set_for_port), installed by the layer above: the UART model lets
// go of the old line then. nullptr: nothing.
using LineReplacedHook = void (*)(int n);
void line_set_replaced_hook(LineReplacedHook hook);

// A program whose caller is on standard input and output (some
// VESTRA_COM<n> is "stdio") keeps its local console headless; called at
// program start, before the console is first used.
void lines_prepare_console();
// The message of the first line that could not be opened ("Cannot open the
// line of COM1: VESTRA_COM1=...: reason"); empty while none has failed.
const std::string& lines_open_failure();
// Closes every line (also done at exit).
void lines_close_all();
