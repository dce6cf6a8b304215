// The lock file's name for a device and the pid read back from its text.
#include "lines/line_lock.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct NameCase {
    std::string_view device;
    std::string_view lock_file;
};

TEST(LineLockName, SlashesAfterDevBecomeUnderscores) {
    constexpr NameCase kCases[] = {
        {"/dev/ttyS0", "LCK..ttyS0"},       {"/dev/ttyUSB1", "LCK..ttyUSB1"},
        {"/dev/pts/3", "LCK..pts_3"},       {"/dev/serial/by-id/usb-x", "LCK..serial_by-id_usb-x"},
        {"/srv/ports/modem", "LCK..modem"},  // outside /dev: the last name
    };
    for (const NameCase& c : kCases) EXPECT_EQ(line_lock_file_name(c.device), c.lock_file);
}

struct PidCase {
    std::string_view text;
    int pid;
};

TEST(LineLockPid, TenCharacterFormAndPlainNumbers) {
    constexpr PidCase kCases[] = {
        {"      1234\n", 1234},
        {"1234\n", 1234},
        {"1234", 1234},
        {"  42  \n", 42},
        {"", 0},
        {"\n", 0},
        {"abc\n", 0},
        {"12ab\n", 0},
        {"99999999999\n", 0},  // more than ten digits is not a pid
    };
    for (const PidCase& c : kCases) EXPECT_EQ(line_lock_pid(c.text), c.pid) << c.text;
}

}  // namespace
