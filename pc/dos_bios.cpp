// The DOS, multiplex, DESQview and BIOS interrupt stand-ins.

#include "pc/dos_bios.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <climits>

#include "common/monotonic_clock.h"
#include "console/console.h"
#include "lines/line.h"
#include "lines/line_registry.h"
#include "pc/port_io.h"

namespace {

// A release that nobody said anything about is short, as a time slice is.
constexpr long long kSliceNs = 10'000'000;
constexpr long long kArrivingNs = 1'000'000;
constexpr std::uint16_t kEquipment = 0x0822;  // FPU, 80x25 colour, four serial ports
constexpr std::uint8_t kCellHeight = 16;

// int 21h: DOS is not there; version 0, and DESQview's set-date is refused.
void dos_call(RealModeRegs& r) {
    switch (r.ah()) {
        case 0x30:
            r.ax = 0;
            r.bx = 0;
            r.cx = 0;
            break;
        case 0x2B:
            r.set_al(0xFF);
            break;
        default:
            break;  // 3306h and the rest: nothing answers
    }
}

IdleDueFn g_due = nullptr;
int g_watched_lines = 0;  // line descriptors the last idle wait watched

// Releasing the time slice: sleeps until input or whatever is due first.
void release_time_slice() {
    dos_idle_wait_until(g_due ? g_due() : monotonic_ns() + kSliceNs);
}

// int 2Fh: no Windows; 1680h releases the time slice.
void multiplex_call(RealModeRegs& r) {
    if (r.ax == 0x1600) r.set_al(0x00);
    if (r.ax == 0x1680) release_time_slice();
}

// int 10h: a colour VGA with a 16-line character cell.
void video_call(RealModeRegs& r) {
    switch (r.ah()) {
        case 0x01:
            con_cursor_visible((r.cx & 0x2000) == 0);
            break;
        case 0x0F:
            r.ax = reg_make(80, 3);
            r.bx = static_cast<std::uint16_t>(r.bx & 0x00FF);
            break;
        case 0x11:
            if (r.al() == 0x30) {
                r.cx = kCellHeight;
                r.dx = static_cast<std::uint16_t>((r.dx & 0xFF00) | 24);
            }
            break;
        case 0x12:
            if (r.bl() == 0x10) {
                r.bx = 0x0003;  // colour display, 256 KiB
                r.cx = 0x0009;  // feature bits 0, switches: enhanced colour
            }
            break;
        case 0x1A:
            if (r.al() == 0x00) {
                r.set_al(0x1A);
                r.bx = 0x0008;  // VGA with a colour display
            }
            break;
        default:
            break;
    }
}

class HostService : public DosBiosService {
  public:
    void interrupt(std::uint8_t number, RealModeRegs& r) override {
        switch (number) {
            case 0x10:
                video_call(r);
                break;
            case 0x11:
                r.ax = kEquipment;
                break;
            case 0x15:
                if (r.ax == 0x1000) release_time_slice();
                break;
            case 0x21:
                dos_call(r);
                break;
            case 0x28:
                release_time_slice();
                break;
            case 0x2F:
                multiplex_call(r);
                break;
            default:
                break;
        }
    }
};

HostService host_service;
DosBiosService* current = &host_service;

}  // namespace

void dos_intr(std::uint8_t number, RealModeRegs& regs) {
    current->interrupt(number, regs);
}

void dos_set_service(DosBiosService* service) {
    current = service ? service : &host_service;
}

DosBiosService& dos_default_service() {
    return host_service;
}

void dos_set_idle_due(IdleDueFn due) {
    g_due = due;
}

void dos_idle_wait(int timeout_ms) {
    dos_idle_wait_until(
        timeout_ms < 0 ? -1 : monotonic_ns() + static_cast<long long>(timeout_ms) * 1'000'000LL);
}

// The earliest of the deadline, the console's and the lines' own next look
// bounds the sleep. Input that was already there when the wait began, and a
// carrier lost since the last one, end it soon: the model's steps move them
// into the program, where no descriptor would wake the wait.
void dos_idle_wait_until(long long deadline_ns) {
    con_flush();
    std::array<pollfd, 9> fds{};
    int n = 0;
    const int key_fd = con_input_fd();
    if (key_fd >= 0) fds[static_cast<std::size_t>(n++)] = {key_fd, POLLIN, 0};
    std::array<int, 8> line_fds{};
    const int k = lines_poll_fds(line_fds.data(), static_cast<int>(line_fds.size()));
    for (int i = 0; i < k; ++i)
        fds[static_cast<std::size_t>(n++)] = {line_fds[static_cast<std::size_t>(i)], POLLIN, 0};
    // A line that lost its carrier since the last wait is no longer watched:
    // the program must look at once. Input already there moves in at the
    // line's pace, one model step at a time: look again within a millisecond.
    const bool dropped = k < g_watched_lines;
    g_watched_lines = k;
    const std::uint32_t keys_before = con_keys_arrived();
    const bool arrived = lines_have_buffered_input() || con_wait(fds.data(), n, 0) > 0;
    // A byte the step moves into a UART, or a key an attached console sent
    // while the look served it, is the program's to take now: no descriptor
    // would wake the wait for it.
    const bool delivered = hw_idle() || con_keys_arrived() != keys_before;
    const long long now = monotonic_ns();
    long long until = dropped || delivered ? now : deadline_ns;
    const auto earlier = [&until](long long t) {
        if (t >= 0 && (until < 0 || t < until)) until = t;
    };
    if (arrived) earlier(now + kArrivingNs);
    earlier(con_next_due_ns());
    const int lines_ms = lines_idle_limit_ms();
    if (lines_ms >= 0) earlier(now + static_cast<long long>(lines_ms) * 1'000'000LL);
    // Whole milliseconds, rounded up, so the wait never ends before its moment.
    const long long left_ms = until < 0 ? -1 : (std::max(until - now, 0LL) + 999'999) / 1'000'000;
    con_wait(fds.data(), n, static_cast<int>(std::min<long long>(left_ms, INT_MAX)));
    hw_idle();
}

RealModeRegs dos_call(std::uint8_t number, std::uint16_t ax, std::uint16_t bx, std::uint16_t cx,
                      std::uint16_t dx) {
    RealModeRegs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    dos_intr(number, r);
    return r;
}
