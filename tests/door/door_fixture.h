#pragma once
// Shared set-up of the door tests: a fresh session on a remote line served
// by a recording fake driver, and a blank headless console.

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "console/console.h"
#include "doorkit/comm/com.h"
#include "doorkit/config/door_session.h"
#include "doorkit/door/ansi_local.h"
#include "doorkit/door/door.h"

// What the fake line has seen and will deliver.
struct FakeLine {
    std::string sent;
    std::deque<std::uint8_t> incoming;
    bool carrier = true;
    // Polls of char_ready before the incoming bytes show up.
    long ready_after = 0;
    long ready_polls = 0;
    long carrier_tests = 0;
};
inline FakeLine fake_line;

inline const ComDriverOps kFakeOps{
    [](std::uint8_t) { com_open_ok = true; },
    [](std::int32_t) {},
    [](std::uint8_t b) { fake_line.sent.push_back(static_cast<char>(b)); },
    []() -> std::uint8_t {
        if (fake_line.incoming.empty()) return 0;
        const std::uint8_t b = fake_line.incoming.front();
        fake_line.incoming.pop_front();
        return b;
    },
    []() {
        if (fake_line.ready_polls++ < fake_line.ready_after) return false;
        return !fake_line.incoming.empty();
    },
    []() {
        ++fake_line.carrier_tests;
        return fake_line.carrier;
    },
    []() {},
    [](std::uint8_t) {},
};

class DoorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        con_reset_for_tests();
        door_session = DoorSession{};
        door_session_init();
        door_session.local_session = 0;
        door_session.local_color = 1;
        door_session.status_fore = 7;
        door_session.status_back = 1;
        ansi_state = AnsiLocalState{};
        fake_line = FakeLine{};
        com_driver = ComDriver::Internal;
        com_set_driver_ops(ComDriver::Internal, &kFakeOps);
        door_set_clock(nullptr);
    }
    void TearDown() override {
        com_set_driver_ops(ComDriver::Internal, nullptr);
        door_set_clock(nullptr);
    }
    // Everything sent since the last call.
    static std::string take_sent() {
        std::string s;
        s.swap(fake_line.sent);
        return s;
    }
};

// Colour attribute byte as the console stores it.
constexpr std::uint8_t attr_of(int fore, int back) {
    return static_cast<std::uint8_t>((fore & 0x0F) | ((back & 7) << 4) | (fore >= 16 ? 0x80 : 0));
}
