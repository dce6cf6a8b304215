// The list of temporary files removed on every way out of the program.

#include "common/file_cleanup.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

std::vector<std::string>& pending() {
    static std::vector<std::string>* list = new std::vector<std::string>();  // never destroyed
    return *list;
}

void run_at_exit() {
    file_cleanup_run();
}

}  // namespace

void file_cleanup_add(const std::string& host_path) {
    static const bool registered = [] { return std::atexit(run_at_exit) == 0; }();
    (void)registered;
    pending().push_back(host_path);
}

void file_cleanup_remove(const std::string& host_path) {
    auto& list = pending();
    list.erase(std::remove(list.begin(), list.end(), host_path), list.end());
}

void file_cleanup_run() {
    for (const std::string& path : pending()) ::unlink(path.c_str());
    pending().clear();
}
