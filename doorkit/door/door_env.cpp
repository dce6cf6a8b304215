// Multitasker detection, its start-up report, time-slice release and the local
// cursor shape.

#include "doorkit/door/door_env.h"

#include <array>

#include "console/console.h"
#include "doorkit/config/door_session.h"
#include "doorkit/door/door.h"
#include "doorkit/door/door_due.h"
#include "lines/line.h"
#include "lines/line_registry.h"
#include "pc/dos_bios.h"

// Probes the DOS and multiplex interrupts for the multitasker and condenses the findings into
// multitasker_code, which then selects the start-up message and the idle calls of
// door_release_time_slice. Detection runs during static initialisation, and these globals have
// constant initialisers, so nothing resets its results afterwards. The cursor routines stand apart
// from that state and derive the shape from the video adapter, asked anew each time.
std::uint8_t multitasker_code = 0;
bool dv_present = false;
std::uint8_t dos_major = 0;
std::uint8_t os2_kind = 0;
bool desqview_found = false;
bool windows_found = false;
bool winnt_found = false;
std::uint8_t true_dos_major = 0;

namespace {

// DESQview intercepts this set-date call; plain DOS refuses the date with FFh.
bool desqview_answers() {
    return dos_call(0x21, 0x2B01, 0, 0x4445, 0x5351).al() != 0xFF;
}

void set_cursor_shape(std::uint16_t cx) {
    dos_call(0x10, 0x0100, 0, cx);
}

// Program start: the environment is known before the main routine runs, and
// a caller on standard input and output keeps the local console headless.
const bool detected_at_start = [] {
    lines_prepare_console();
    door_detect_multitasker();
    // From here on the idle calls can ask door_next_due_ns how long they may sleep.
    dos_set_idle_due(door_next_due_ns);
    return true;
}();

}  // namespace

void door_detect_multitasker() {
    multitasker_code = 0;
    dos_major = 0;
    os2_kind = 0;
    desqview_found = windows_found = winnt_found = false;
    true_dos_major = 0;

    dos_major = dos_call(0x21, 0x3000).al();
    if (dos_major == 10) os2_kind = 1;
    if (dos_major == 20) os2_kind = 2;
    if (os2_kind == 0) {
        desqview_found = desqview_answers();
        if (!desqview_found) {
            const std::uint8_t al = dos_call(0x2F, 0x1600).al();
            // 00h and 80h mean no enhanced-mode Windows; 01h and FFh are the Windows/386 2.x
            // answers, which do not count either.
            windows_found = al != 0x00 && al != 0x01 && al != 0x80 && al != 0xFF;
        }
    }
    if (!desqview_found && !windows_found && os2_kind == 0 && dos_major >= 5 && dos_major <= 9) {
        const RealModeRegs r = dos_call(0x21, 0x3306);
        // BL holds the true major version and BH the minor: 3205h is 5 and 32h = 50, the DOS 5.50
        // that Windows NT reports.
        winnt_found = r.bx == 0x3205;
        true_dos_major = r.bl();
    }
    // The first match wins, so a plain DOS 7 that is not NT ends as code 5.
    if (desqview_found)
        multitasker_code = 1;
    else if (windows_found)
        multitasker_code = 2;
    else if (os2_kind != 0)
        multitasker_code = 3;
    else if (winnt_found)
        multitasker_code = 4;
    else if (true_dos_major >= 5)
        multitasker_code = 5;
}

void door_check_desqview() {
    dv_present = desqview_answers();
}

std::string_view door_environment_message(std::uint8_t code) {
    static constexpr std::array<std::string_view, 7> kMessages{
        "No Multiplexer Detected", "DESQview Detected", "Windows 3.xx Detected",
        "OS/2 Detected",           "Win/NT Detected",   "Dos 5.0 with Network Detected",
        "Dos 5.0+ Detected"};
    return code < kMessages.size() ? kMessages[code] : kMessages[0];
}

void door_report_environment(std::string_view identification) {
    door_set_color(2, 0);
    // The text goes to the local console only, while the colour changes around it also reach a
    // remote caller.
    con_write_line(door_environment_message(multitasker_code));
    if (door_session.use_fossil || door_session.use_digi) {
        door_set_fore(10);
        con_write_line(identification);
    }
    door_set_color(7, 0);
    door_release_time_slice();
}

void door_release_time_slice() {
    switch (multitasker_code) {
        case 1:
            // Detection leaves dv_present alone; door_check_desqview sets it. The pause (1000h)
            // must stay between the switch to DESQview's stack (101Ah) and the switch back
            // (1025h).
            if (dv_present) {
                dos_call(0x15, 0x101A);
                dos_call(0x15, 0x1000);
                dos_call(0x15, 0x1025);
            }
            break;
        case 2:
        case 4:
        case 5:
            dos_call(0x2F, 0x1680);
            break;
        case 3:
            dos_call(0x2F, 0x1680);
            dos_call(0x28, 0);
            break;
        default:
            dos_call(0x28, 0);
            break;
    }
}

std::uint8_t door_video_adapter() {
    const RealModeRegs ega = dos_call(0x10, 0x1200, 0x0010);
    // An EGA or later BIOS changes BL from 10h, so an unchanged BX means MDA or CGA; equipment
    // bits 4-5 both set mean monochrome.
    if (ega.bx != 0x0010) return ega.bh() == 0 ? 3 : 2;
    const RealModeRegs eq = dos_call(0x11, 0);
    return ((eq.ax >> 4) & 3) == 3 ? 0 : 1;
}

std::uint8_t door_cell_height() {
    switch (door_video_adapter()) {
        case 0:
            return 14;
        case 1:
            return 8;
        default:
            return static_cast<std::uint8_t>(dos_call(0x10, 0x1130, 0x0000).cx);
    }
}

void door_cursor_on() {
    const std::uint8_t h = door_cell_height();
    // The last two scan lines, counted from 0: height 16 gives 14 to 15, height 8 gives 6 to 7.
    set_cursor_shape(reg_make(static_cast<std::uint8_t>(h - 2), static_cast<std::uint8_t>(h - 1)));
}

void door_cursor_off() {
    // Bit 5 of the start line hides the cursor.
    set_cursor_shape(0x2000);
}
