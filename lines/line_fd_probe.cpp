// The character set of a descriptor line: set from the value's suffix, or
// found by the probe of a ,detect line before the program's first output.

#include <poll.h>

#include <string>

#include "lines/line_fd.h"

void FdLine::set_charset(LineCharset setting) {
    close_window();  // its bytes are in the old character set
    charset_.set(setting);
    if (charset_.probing()) probe_charset();
}

// The answer is read through the line's own input path, so telnet framing
// is removed and negotiation answered meanwhile; keys the caller types
// before the answer reach the program afterwards, the report never. The wait
// is a plain poll: a signal is acted on at the program's next wait, once the
// line is registered and its exit restores it. A caller who floods meanwhile
// has only the type-ahead read (the rest stays in the kernel): the probe
// ends there, unanswered.
void FdLine::probe_charset() {
    write(reinterpret_cast<const std::uint8_t*>(kCharsetProbe.data()), kCharsetProbe.size());
    flush();
    const long long end = line_clock_ms() + kCharsetProbeWaitMs;
    std::size_t budget = kCharsetProbeReadMax;
    while (!charset_.answered() && !gone_ && !closed_ && budget > 0) {
        const long long left = end - line_clock_ms();
        if (left <= 0) break;
        pollfd p{setup_.in_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) > 0) budget -= read_input(budget);
    }
    charset_.end_probe(in_, line_clock_ms());
    const std::string erase = charset_.probe_erase();
    write(reinterpret_cast<const std::uint8_t*>(erase.data()), erase.size());
    flush();
}
