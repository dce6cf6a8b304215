#pragma once
// A real temporary directory tree for file tests: made fresh per test,
// entered as the working directory, removed afterwards with the old working
// directory and WIREKIN_DRIVES put back.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

class TempTree {
  public:
    TempTree() {
        char templ[] = "/tmp/wirekin-test-XXXXXX";
        root_ = ::mkdtemp(templ);
        root_ = std::filesystem::canonical(root_).string();
        old_cwd_ = std::filesystem::current_path().string();
        if (const char* d = std::getenv("WIREKIN_DRIVES")) old_drives_ = d;
        ::unsetenv("WIREKIN_DRIVES");
        std::filesystem::current_path(root_);
    }
    ~TempTree() {
        std::filesystem::current_path(old_cwd_);
        if (::geteuid() == 0) {
            for (const auto& p : immutable_) run("chattr -i '" + p + "' 2>/dev/null");
        }
        std::filesystem::remove_all(root_, ec_);
        if (old_drives_) {
            ::setenv("WIREKIN_DRIVES", old_drives_->c_str(), 1);
        } else {
            ::unsetenv("WIREKIN_DRIVES");
        }
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& rel) const { return root_ + "/" + rel; }

    void mkdir(const std::string& rel) const { std::filesystem::create_directories(path(rel)); }
    void write(const std::string& rel, const std::string& bytes) const {
        std::ofstream(path(rel), std::ios::binary) << bytes;
    }
    std::string read(const std::string& rel) const {
        std::ifstream in(path(rel), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool exists(const std::string& rel) const {
        return std::filesystem::exists(std::filesystem::symlink_status(path(rel)));
    }
    // Names in a directory, for "nothing else was left behind" checks.
    std::size_t entries(const std::string& rel = ".") const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(path(rel))) ++n;
        return n;
    }

    // A file nobody may write: without write permission, and for root (who
    // ignores permissions) immutable as well.
    void make_read_only(const std::string& rel) const {
        ::chmod(path(rel).c_str(), 0444);
        if (::geteuid() == 0) {
            run("chattr +i '" + path(rel) + "' 2>/dev/null");
            immutable_.push_back(path(rel));
        }
    }

  private:
    static void run(const std::string& cmd) { [[maybe_unused]] int rc = std::system(cmd.c_str()); }
    std::string root_, old_cwd_;
    std::optional<std::string> old_drives_;
    mutable std::vector<std::string> immutable_;
    mutable std::error_code ec_;
};
