#pragma once
// Shared set-up for the console tests: the headless back end, a fresh model.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "console/console.h"

class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("WIREKIN_CONSOLE", "none", 1);
        con_reset_for_tests();
    }
};

// Row y of the screen without its trailing spaces.
inline std::string row(int y) {
    std::string r = con_row_text(y);
    r.erase(r.find_last_not_of(' ') + 1);
    return r;
}
