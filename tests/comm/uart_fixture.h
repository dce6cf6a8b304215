#pragma once
// A fresh PC for each hardware-level case: the serial hardware model at
// power-on, the kit's UART driver at program start with the default port
// table, and a scripted line behind each of COM1 to COM4.

#include <gtest/gtest.h>

#include <memory>

#include "doorkit/comm/com.h"
#include "doorkit/comm/uart.h"
#include "lines/line.h"
#include "lines/line_registry.h"
#include "lines/line_scripted.h"
#include "pc/pic8259.h"
#include "pc/port_io.h"
#include "pc/uart16550.h"
#include "tests/pc/uart_test_clock.h"

// A scripted line whose carrier goes after a number of looks at it once
// armed, so a wait that tests the carrier can be seen to end.
class FadingLine : public ScriptedLine {
  public:
    void arm(int looks) {
        looks_ = looks;
        armed_ = true;
    }
    bool carrier() override {
        if (armed_ && looks_-- <= 0) return false;
        return ScriptedLine::carrier();
    }
    int looks_left() const { return looks_; }

  private:
    int looks_ = 0;
    bool armed_ = false;
};

class UartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UartTestClock::install();
        for (int n = 1; n <= 4; ++n) install(n, std::make_unique<ScriptedLine>());
        hw_reset();
        uart_reset();
        ComPortTable table;
        com_get_port_table(table);
        com_set_port_table(table);
        com_select_internal();
    }
    void TearDown() override {
        uart_close_all();
        hw_reset();
        uart_reset();
        for (int n = 1; n <= 4; ++n) line_set_for_port(n, nullptr);
        UartTestClock::remove();
    }

    // Puts a line behind port n before the hardware first looks at it.
    template <class L>
    L& install(int n, std::unique_ptr<L> line) {
        L& kept = *line;
        lines_[n] = &kept;
        line_set_for_port(n, std::move(line));
        uart_model_attach(n, &kept);
        return kept;
    }

    ScriptedLine& line(int n) { return *lines_[n]; }

    // Lets a second pass (every byte pushed so far is due by then) and the
    // hardware move bytes and deliver interrupts.
    static void settle() {
        hw_idle();  // the model sees what the line holds
        UartTestClock::advance(1000000000LL);
        for (int i = 0; i < 4; ++i) hw_idle();
    }

    static std::uint8_t master_mask() { return pic_state(0).imr; }
    static std::uint8_t slave_mask() { return pic_state(1).imr; }

    ScriptedLine* lines_[5] = {};
};
