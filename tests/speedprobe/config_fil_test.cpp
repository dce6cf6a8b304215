// CONFIG.FIL: one line with the modifier, CR LF, nothing else.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "speedprobe/config_fil.h"

namespace {

// Checks both the text built for a modifier and the file that writing leaves on disk. The disk
// tests first move the process into a private directory, then read the result back as raw bytes,
// so CR and LF are compared unchanged. A file that cannot be opened reads as empty and fails the
// comparison.
std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs in a fresh temporary directory that becomes the current one.
class ConfigFilTest : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        char tmpl[] = "/tmp/speedprobe_cfgXXXXXX";
        // mkdtemp fills in the X's in place, so the template has to be a writable array.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // Step out of the directory before it is deleted, so later tests start from a valid one.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path old_, dir_;
};

TEST(ConfigFilContent, IsTheModifierAndCrLf) {
    EXPECT_EQ(config_fil_content(3), std::string("3\r\n"));
    EXPECT_EQ(config_fil_content(42), std::string("42\r\n"));
    EXPECT_EQ(config_fil_content(-5), std::string("-5\r\n"));
    EXPECT_EQ(config_fil_content(32767), std::string("32767\r\n"));
}

TEST_F(ConfigFilTest, WritesThreeBytesForModifier3) {
    write_config_fil(3);
    EXPECT_EQ(read_all(dir_ / "CONFIG.FIL"), std::string("3\r\n"));
}

TEST_F(ConfigFilTest, ReplacesAnExistingFileWholly) {
    // The unnamed stream closes at the end of this statement, so all 17 old bytes are on disk
    // before the 4 new ones replace them.
    std::ofstream(dir_ / "CONFIG.FIL", std::ios::binary) << "12345\r\nold junk\r\n";
    write_config_fil(17);
    EXPECT_EQ(read_all(dir_ / "CONFIG.FIL"), std::string("17\r\n"));
    // Nothing else is left in the directory (no temporary file).
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(ConfigFilTest, ReplacesADifferentlyCasedFile) {
    std::ofstream(dir_ / "config.fil", std::ios::binary) << "9\r\n";
    write_config_fil(4);
    // The existing lower-case name is kept; the next check needs a case-sensitive file system.
    EXPECT_EQ(read_all(dir_ / "config.fil"), std::string("4\r\n"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "CONFIG.FIL"));
}

}  // namespace
