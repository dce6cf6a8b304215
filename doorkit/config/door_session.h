#pragma once
// The door kit's single session state: who is calling, from which BBS, on
// which port, for how long, and the console and colour bookkeeping of the
// door's output and input. Global to the program and zero at start; the
// control-file reader, the command line and the drop-file readers fill it.

#include <array>
#include <cstdint>

#include "common/counted_string.h"

enum class LoginOverride : std::uint8_t { kNone, kSystem, kLocal };

// What bbs_type holds: the login or the drop file that gives the caller.
// The codes are the control file's (BBSTYPE) and the session record's; 2 is
// never produced, and 0 comes only from the command line's /F or /H.
enum BbsType : std::uint8_t {
    kBbsSystemLogin = 0,
    kBbsLocalLogin = 1,
    kBbsQuick = 3,
    kBbsPcb12 = 4,
    kBbsWwiv = 5,
    kBbsPcb15 = 6,
    kBbsRbbs = 7,
    kBbsPhoenix = 8,
    kBbsDorinfo1 = 9,
    kBbsPcb14 = 10,
    kBbsDoorSys = 11,
    kBbsSpitfire = 12,
    kBbs2am = 13,
    kBbsTribbs = 14,
    kBbsDoor32 = 15,
};

// What graphics_mode holds once a reader has set it (0 before).
enum GraphicsMode : std::uint8_t {
    kGraphicsNone = 1,
    kGraphicsAscii = 2,
    kGraphicsAnsi = 3,
    kGraphicsMusic = 4,
    kGraphicsRip = 5,
};

struct DoorTime {
    std::uint16_t hour = 0, minute = 0, second = 0;
};

struct DoorSession {
    // Configuration (control file, command line, drop file or login).
    std::uint8_t bbs_type = 0;
    CountedString<30> user_first_name;
    CountedString<30> user_last_name;
    std::uint16_t security_level = 0;
    std::int16_t time_left = 0;
    std::uint8_t com_port = 0;
    std::int32_t baud_rate = 0;  // 0 means a local session
    std::uint8_t node_number = 0;
    std::uint8_t local_session = 0;
    std::uint8_t graphics_mode = 0;
    std::uint8_t dorinfo_color = 0;
    CountedString<70> bbs_name;
    CountedString<30> sysop_first_name;
    CountedString<30> sysop_last_name;
    std::uint16_t max_time = 0;
    CountedString<255> drop_path;
    std::int32_t locked_baud = 0;  // 0 means not locked
    std::uint8_t use_fossil = 0;
    std::uint8_t use_digi = 0;
    std::array<std::uint16_t, 5> port_address{};  // index 1 to 4
    std::array<std::uint8_t, 5> port_irq{};       // index 1 to 4
    std::uint8_t status_fore = 0;
    std::uint8_t status_back = 0;
    std::uint8_t status_line_on = 0;
    std::uint8_t local_color = 0;
    CountedString<255> pause_code;
    std::uint8_t local_screen_off = 0;
    std::uint8_t allow_multiplex_idle = 0;
    std::uint8_t local_rip = 0;
    LoginOverride login_override = LoginOverride::kNone;
    CountedString<2> ctl_name_suffix;
    void (*ctl_keyword_hook)() = nullptr;
    CountedString<80> ctl_custom_keyword;
    CountedString<80> ctl_custom_value;
    CountedString<80> ctl_custom_line;
    std::uint8_t local_ansi = 0;
    std::uint16_t idle_time = 0;  // IDLETIME: seconds without a key that end the door; 0 off
    CountedString<80> log_file;   // LOGFILE: the door log's path as written (host case kept)

    // ATTACHDIR as written (a DOS or host path), and ATTACH OFF: no console served.
    CountedString<80> attach_dir;
    std::uint8_t attach_off = 0;

    // Console and timing state of the door's output, input and status line.
    CountedString<60> program_name;
    DoorTime start_time;
    std::int16_t time_adjust = 0;
    std::uint8_t timeout_threshold = 0;
    std::uint8_t show_timeout_message = 0;
    std::uint8_t enforce_time_limit = 0;
    std::uint16_t last_seconds_shown = 0;
    std::uint8_t screen_rows = 0;
    std::uint8_t page_pause = 0;
    std::uint16_t line_count = 0;
    std::uint8_t cur_fore = 0, cur_back = 0;
    std::uint8_t default_fore = 0, default_back = 0;
    std::uint16_t last_local_fore = 0, last_local_back = 0;
    std::uint8_t key_from_remote = 0;
    CountedString<255> pending_input;
    CountedString<255> replay_input;
    std::uint16_t idle_polls = 0;
    std::uint8_t help_shown = 0, in_chat = 0;
    std::uint8_t status_redraw = 0;
    std::uint16_t saved_video_mode = 0;
    std::uint8_t comm_opened = 0;
};

// The one session of the program. The configuration fields are zero at
// start; the console and timing fields start at their initial values (the
// program name, timeout threshold, screen rows, line count, default colours).
extern DoorSession door_session;

// Sets the initial values of the console and timing fields again; the
// configuration fields keep their values until ctl_read and start-up fill them.
void door_session_init();
