#pragma once
// Shared set-up of the speed test's screen tests: a door session as the
// program runs it (ANSI interpreter on, status line off) on a headless
// console, with the remote side served by a recording fake driver, in a
// fresh current directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "console/console.h"
#include "doorkit/comm/com.h"
#include "doorkit/config/door_session.h"
#include "doorkit/door/ansi_local.h"
#include "doorkit/door/door.h"
#include "speedprobe/letter_draw.h"
#include "speedprobe/speed_table.h"

inline std::string speedprobe_sent;  // bytes the fake driver was given

inline const ComDriverOps kRecordingOps{
    [](std::uint8_t) { com_open_ok = true; },
    [](std::int32_t) {},
    [](std::uint8_t b) { speedprobe_sent.push_back(static_cast<char>(b)); },
    []() -> std::uint8_t { return 0; },
    []() { return false; },
    []() { return true; },
    []() {},
    [](std::uint8_t) {},
};

class SpeedprobeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        con_reset_for_tests();
        door_session = DoorSession{};
        door_session_init();
        door_session.local_session = 0;  // remote, so the caller's bytes can be checked too
        door_session.local_color = 1;
        door_session.graphics_mode = 3;
        door_session.local_ansi = 1;
        door_session.status_line_on = 0;
        ansi_state = AnsiLocalState{};
        com_driver = ComDriver::Internal;
        com_set_driver_ops(ComDriver::Internal, &kRecordingOps);
        con_window(1, 1, 80, 24);
        door_output.open();
        speedprobe_sent.clear();
        letter_seed = 0;
        speed_test = SpeedTestState{};
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("speedprobe_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
        com_set_driver_ops(ComDriver::Internal, nullptr);
    }
    // Puts the demo DISPLAY.DAT into the test directory.
    void copy_display_dat() {
        std::filesystem::copy_file(
            std::filesystem::path(WIREKIN_SOURCE_DIR) / "examples/DISPLAY.DAT",
            dir_ / "DISPLAY.DAT");
    }
    // The characters of row y from column x, n of them.
    static std::string text_at(int x, int y, int n) {
        return con_row_text(y).substr(static_cast<std::size_t>(x - 1), static_cast<std::size_t>(n));
    }
    std::filesystem::path old_, dir_;
};

// Colour attribute byte as the console stores it.
constexpr std::uint8_t attr_of(int fore, int back) {
    return static_cast<std::uint8_t>((fore & 0x0F) | ((back & 7) << 4) | (fore >= 16 ? 0x80 : 0));
}
