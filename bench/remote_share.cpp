// One door session showing a display file, for the remote share of output
// cost: "local" shows it on the headless console only; "uart", "fossil" and
// "digi" also send it through that driver to a caller on a TCP line
// (VESTRA_COM1, set by the caller of this program). Prints
// "mode bytes cpu_seconds wall_seconds" on standard output.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench_session.h"
#include "common/counted_string.h"
#include "console/console.h"
#include "doorkit/comm/com.h"
#include "doorkit/config/door_session.h"
#include "doorkit/door/ansi_local.h"
#include "doorkit/door/door.h"

namespace {

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool open_driver(const std::string& mode) {
    CountedString<255> ident;
    if (mode == "uart") {
        com_select_internal();
        ComPortTable table;
        com_get_port_table(table);
        com_set_port_table(table);
    } else if (mode == "fossil") {
        com_select_fossil(ident);
    } else if (mode == "digi") {
        com_select_digi(ident);
    } else {
        return false;
    }
    com_open(1);
    com_set_speed(115200);
    return com_open_ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_remote_share local|uart|fossil|digi FILE\n");
        return 2;
    }
    const std::string mode = argv[1];
    const bool local = mode == "local";
    bench_door_session(local);
    if (!local && !open_driver(mode)) {
        std::fprintf(stderr, "cannot open the %s driver\n", mode.c_str());
        return 1;
    }
    std::FILE* f = std::fopen(argv[2], "rb");
    if (f == nullptr) return 1;
    std::fseek(f, 0, SEEK_END);
    const long bytes = std::ftell(f);
    std::fclose(f);
    const double c0 = cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    door_display_file('D', argv[2]);
    if (!local) com_drain();
    con_flush();
    const double cpu = cpu_seconds() - c0;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - t0;
    std::printf("%s %ld %.4f %.4f\n", mode.c_str(), bytes, cpu, wall.count());
    std::fflush(stdout);
    if (!local) com_close(1);
    return 0;
}
