#pragma once
// Shared set-up of the configuration tests: a fresh session, an empty
// command line, and a scratch directory that is the working directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "console/console.h"
#include "doorkit/comm/com.h"
#include "doorkit/config/ctl_command_line.h"
#include "doorkit/config/ctl_read.h"
#include "doorkit/config/door_session.h"

inline void reset_config_state() {
    door_session = DoorSession{};
    door_session_init();
    com_xfossil = false;
    ctl_set_parameters({});
    ctl_forget_files_read();
}

// Each test runs in its own empty directory.
class ScratchDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_config_state();
        con_reset_for_tests();
        old_ = std::filesystem::current_path();
        char pattern[] = "/tmp/wirekin-config-XXXXXX";
        dir_ = mkdtemp(pattern);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    void write_file(const std::string& name, std::string_view bytes) const {
        std::filesystem::create_directories(std::filesystem::path(dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::filesystem::path dir_;

  private:
    std::filesystem::path old_;
};

// For death tests: the child writes the screen to stderr as it ends, so the
// matcher can see what the sysop saw.
inline void dump_screen_at_exit() {
    con_add_exit_proc([] {
        for (int y = 1; y <= kScreenRows; ++y) fprintf(stderr, "%s\n", con_row_text(y).c_str());
    });
}

// Lines joined with CR LF, as a BBS writes them.
inline std::string crlf_lines(std::initializer_list<std::string_view> lines) {
    std::string out;
    for (auto l : lines) out.append(l).append("\r\n");
    return out;
}
