#pragma once
// A temporary directory tree mapped as drive D: for the search tests.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class SearchTree {
  public:
    SearchTree() {
        char tmpl[] = "/tmp/annexer_tree_XXXXXX";
        root_ = ::mkdtemp(tmpl);
        ::chmod(root_.c_str(), 0755);
        ::setenv("WIREKIN_DRIVES", ("D=" + root_).c_str(), 1);
    }
    ~SearchTree() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        ::unsetenv("WIREKIN_DRIVES");
    }
    SearchTree(const SearchTree&) = delete;
    SearchTree& operator=(const SearchTree&) = delete;

    const std::string& root() const { return root_; }
    std::string host(const std::string& rel) const { return root_ + "/" + rel; }

    // Creates a file (and the directories above it) at a path relative to the root.
    void file(const std::string& rel) const {
        const std::filesystem::path p = host(rel);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    void dir(const std::string& rel) const { std::filesystem::create_directories(host(rel)); }
    void link(const std::string& rel, const std::string& target) const {
        std::filesystem::create_symlink(target, host(rel));
    }

  private:
    std::string root_;
};
