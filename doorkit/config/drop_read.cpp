// drop_read: the table from bbs_type to the drop file readers and logins.

#include "doorkit/config/drop_read.h"

#include <algorithm>
#include <array>

#include "common/ascii.h"
#include "console/console.h"
#include "doorkit/config/ctl_read.h"
#include "doorkit/config/ctl_text.h"
#include "doorkit/config/door_log.h"
#include "doorkit/config/door_session.h"
#include "doorkit/config/drop_lines.h"

namespace {

// The readers take no arguments and return nothing: they put their results in door_session and end
// the program through drop_fatal when their file can't be opened.
struct DropReader {
    std::uint8_t bbs_type;
    void (*read)();
};

// Which reader (or login) each bbs_type runs; a code not listed reads
// nothing, and the session keeps what the control file and command line gave.
constexpr std::array<DropReader, 15> kDropReaders{{
    {kBbsSystemLogin, drop_system_login},
    {kBbsLocalLogin, drop_local_login},
    {kBbsQuick, drop_read_dorinfo},
    {kBbsPcb12, drop_read_pcboard12},
    {kBbsWwiv, drop_read_chain},
    {kBbsPcb15, drop_read_pcboard14},
    {kBbsRbbs, drop_read_dorinfo},
    {kBbsPhoenix, drop_read_info},
    {kBbsDorinfo1, drop_read_dorinfo},
    {kBbsPcb14, drop_read_pcboard14},
    {kBbsDoorSys, drop_read_doorsys},
    {kBbsSpitfire, drop_read_sfdoors},
    {kBbs2am, drop_read_jumper},
    {kBbsTribbs, drop_read_tribbs},
    {kBbsDoor32, drop_read_door32},
}};

// Compares every pair of rows once, at compile time, so a duplicated code stops the build.
constexpr bool each_code_once() {
    for (std::size_t i = 0; i < kDropReaders.size(); ++i) {
        for (std::size_t j = i + 1; j < kDropReaders.size(); ++j) {
            if (kDropReaders[i].bbs_type == kDropReaders[j].bbs_type) return false;
        }
    }
    return true;
}
static_assert(each_code_once(), "a bbs_type with two readers: only the first would run");

}  // namespace

void drop_fatal(std::string_view message) {
    ctl_report_to_stderr(message, drop_failed_open());
    // The reason must be set before con_exit, since nothing after that call runs.
    door_log_set_end_reason("start-up failed: " + std::string(message));
    ctl_show_error(message);
    con_exit(0);
}

// parse runs only after a successful load, because drop_fatal does not return. The lines live in a
// local object, so a parser must copy what it wants to keep.
void drop_read_lines(std::string_view opening, std::string_view file_name, int count,
                     std::string_view fatal, DropParser parse) {
    if (!opening.empty()) con_write_line(opening);
    DropLines l;
    if (!drop_load_lines(file_name, count, l)) drop_fatal(fatal);
    parse(l);
}

// text must not view into first or last, as both are cleared before it is read. "MARY ANN SMITH"
// gives MARY and ANNSMITH.
void drop_split_name(std::string_view text, std::string& first, std::string& last) {
    first.clear();
    last.clear();
    bool in_last = false;
    for (char c : text) {
        if (c == ' ') {
            in_last = true;
        } else if (in_last) {
            last.push_back(c);
        } else {
            first.push_back(c);
        }
    }
}

// 9 gives "9", 10 gives "A", 35 gives "Z" and 36 gives "36"; 0 and negative numbers also fall
// through to plain decimal.
std::string drop_node_suffix(int n) {
    if (n >= 1 && n <= 9) return std::string(1, static_cast<char>('0' + n));
    if (n >= 10 && n <= 35) return std::string(1, static_cast<char>('A' + n - 10));
    return std::to_string(n);
}

void drop_finish() {
    DoorSession& s = door_session;
    s.user_first_name = ascii_upper(s.user_first_name.view());
    s.user_last_name = ascii_upper(s.user_last_name.view());
    // The cap only lowers: with max_time 60, 90 becomes 60 while 45 stays.
    if (s.time_left > static_cast<int>(s.max_time)) {
        s.time_left = static_cast<std::int16_t>(s.max_time);
    }
}

void drop_read() {
    // Both resets come before the reader, which fills in the speed and notes the file it opened;
    // done later, they would wipe its results. A bbs_type without a reader therefore leaves
    // baud_rate at 0.
    door_session.baud_rate = 0;
    drop_forget_opened();
    const auto found =
        std::ranges::find(kDropReaders, door_session.bbs_type, &DropReader::bbs_type);
    // With no matching row the read is skipped, yet drop_finish still upper-cases the names and
    // caps the time already in the session.
    if (found != kDropReaders.end()) found->read();
    drop_finish();
}
