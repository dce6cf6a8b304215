// A local session never touches a comm driver: start-up and the exit
// procedure run with recording fakes behind the front end, behind the FOSSIL
// and DigiDriver interrupts, and with the UART hardware model watched.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "doorkit/comm/com.h"
#include "doorkit/comm/digi.h"
#include "doorkit/comm/fossil.h"
#include "doorkit/comm/uart.h"
#include "doorkit/config/door_session.h"
#include "doorkit/door/door_start.h"
#include "pc/pic8259.h"
#include "pc/port_io.h"
#include "recording_service.h"

namespace {

// Checks that a door started for a local caller leaves the serial side alone, whichever driver its
// control file names. Each parameter gets its own directory holding a control file and a drop
// file; the test runs start-up and then the exit procedure there. One counter serves the three
// front-end drivers, while separate recorders take the interrupt calls, so a stray call shows up
// at either level.
int g_driver_calls = 0;

// The comma operator counts the call and discards the count, so the answers stay fixed at 0, false
// and true.
const ComDriverOps kCountingOps = {
    [](std::uint8_t) { ++g_driver_calls; },
    [](std::int32_t) { ++g_driver_calls; },
    [](std::uint8_t) { ++g_driver_calls; },
    []() -> std::uint8_t { return static_cast<std::uint8_t>(++g_driver_calls, 0); },
    []() { return ++g_driver_calls, false; },
    []() { return ++g_driver_calls, true; },
    []() { ++g_driver_calls; },
    [](std::uint8_t) { ++g_driver_calls; },
};

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string doorsys_on(const std::string& port) {
    std::string text;
    for (int line = 1; line <= 20; ++line) {
        if (line == 1) {
            text += port;
        } else if (line == 5) {
            text += "38400";
        } else if (line == 10) {
            text += "LOCAL PLAYER";
        } else if (line == 19) {
            text += "30";
        } else {
            text += "x";
        }
        text += "\r\n";
    }
    return text;
}

class LocalSession : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        setenv("WIREKIN_CONSOLE", "none", 1);
        // Process id and parameter keep parallel runs apart: process 4242 with FOSSIL uses
        // comm_local_4242_FOSSIL.
        dir_ = std::filesystem::temp_directory_path() /
               ("comm_local_" + std::to_string(::getpid()) + "_" + GetParam());
        std::filesystem::create_directories(dir_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        for (auto d : {ComDriver::Internal, ComDriver::Fossil, ComDriver::Digi}) {
            com_set_driver_ops(d, &kCountingOps);
        }
        fossil_set_service(fossil_.service());
        digi_set_service(digi_.service());
        // The counter is global and outlives the fixture, so each case must start it from zero.
        g_driver_calls = 0;
        hw_reset();
        uart_reset();
    }
    void TearDown() override {
        for (auto d : {ComDriver::Internal, ComDriver::Fossil, ComDriver::Digi}) {
            com_set_driver_ops(d, nullptr);
        }
        // The installed services hold pointers to fossil_ and digi_, which die with the fixture.
        fossil_set_service({});
        digi_set_service({});
        com_xfossil = false;
        // Step out of the directory before it is deleted.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path dir_;
    std::filesystem::path old_;
    RecordingService fossil_;
    RecordingService digi_;
};

TEST_P(LocalSession, TouchesNoDriver) {
    std::string ctl = "BBSTYPE DOORSYS\r\n";
    ctl += std::string(GetParam()) + "\r\n";
    write_file(dir_ / "WIREKIN.CTL", ctl);
    write_file(dir_ / "DOOR.SYS", doorsys_on("COM0:"));
    door_start("WIREKIN.CTL");
    // Stops here if the session is not local, since the checks below would then prove nothing.
    ASSERT_TRUE(door_session.local_session);
    door_exit_proc();
    EXPECT_EQ(g_driver_calls, 0);
    EXPECT_TRUE(fossil_.calls.empty());
    EXPECT_TRUE(digi_.calls.empty());
    for (int n = 1; n <= kUartPorts; ++n) EXPECT_FALSE(uart_ports[n].is_open);
    // 0xFF means all eight interrupt lines of the first controller are still masked.
    EXPECT_EQ(pic_state(0).imr, 0xFF);
    // Vector 0x0C is IRQ 4 (8 + 4), the usual line of COM1.
    EXPECT_EQ(get_int_vector(0x0C), bios_default_irq_handler);
}

// GoogleTest does not allow spaces in parameter names, so "STATUS ON" needs a substitute.
std::string driver_name(const ::testing::TestParamInfo<const char*>& param) {
    const std::string name = param.param;
    return name == "STATUS ON" ? std::string("Internal") : name;
}

INSTANTIATE_TEST_SUITE_P(Drivers, LocalSession,
                         ::testing::Values("STATUS ON", "FOSSIL", "XFOSSIL", "DIGI"), driver_name);

}  // namespace
