// The DOS, multiplex, DESQview and BIOS interrupt stand-ins.

#include "pc/dos_bios.h"

#include <poll.h>

#include <array>

#include "console/console.h"
#include "lines/line.h"
#include "lines/line_registry.h"
#include "pc/port_io.h"

namespace {

constexpr int kSliceMs = 10;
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

// int 2Fh: no Windows; the time-slice release is a short wait.
void multiplex_call(RealModeRegs& r) {
    if (r.ax == 0x1600) r.set_al(0x00);
    if (r.ax == 0x1680) dos_idle_wait(kSliceMs);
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
                if (r.ax == 0x1000) dos_idle_wait(kSliceMs);
                break;
            case 0x21:
                dos_call(r);
                break;
            case 0x28:
                dos_idle_wait(kSliceMs);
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

void dos_idle_wait(int timeout_ms) {
    con_flush();
    hw_idle();
    std::array<pollfd, 9> fds{};
    int n = 0;
    const int key_fd = con_input_fd();
    if (key_fd >= 0) fds[static_cast<std::size_t>(n++)] = {key_fd, POLLIN, 0};
    std::array<int, 8> line_fds{};
    const int k = lines_poll_fds(line_fds.data(), static_cast<int>(line_fds.size()));
    for (int i = 0; i < k; ++i)
        fds[static_cast<std::size_t>(n++)] = {line_fds[static_cast<std::size_t>(i)], POLLIN, 0};
    // Bytes already taken from a descriptor but not yet consumed: look again soon.
    const int wait = lines_have_buffered_input() && timeout_ms > 1 ? 1 : timeout_ms;
    con_wait(fds.data(), n, wait);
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
