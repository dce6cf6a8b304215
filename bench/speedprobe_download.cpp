// Times one simulated download as speedprobe runs it in a local session:
// ANSI interpreter on, DISPLAY.DAT from the current directory, every step's
// colour, cursor and percentage output on the console back end chosen by
// the environment. Prints "steps seconds steps_per_second" to the file named
// by the first argument (standard output may be the terminal under test).
// A second argument "uart" makes it a remote session with a caller on
// VESTRA_COM1 through the kit's own UART driver. With
// WIREKIN_BENCH_ATTACH_DIR set it serves attached consoles there, and with
// WIREKIN_BENCH_ATTACH_WAIT also waits for one before the download starts.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bench_session.h"
#include "console/con_attach.h"
#include "console/console.h"
#include "doorkit/comm/com.h"
#include "doorkit/config/door_session.h"
#include "doorkit/door/ansi_local.h"
#include "doorkit/door/door.h"
#include "speedprobe/download.h"
#include "speedprobe/speed_table.h"

namespace {

// The same session with a caller through the kit's own UART driver.
bool remote_session() {
    door_session.local_session = 0;
    com_select_internal();
    ComPortTable table;
    com_get_port_table(table);
    com_set_port_table(table);
    com_open(1);
    com_set_speed(115200);
    return com_open_ok;
}

// The server as a door starts it, and the console the bench attaches.
void serve_consoles() {
    const char* dir = std::getenv("WIREKIN_BENCH_ATTACH_DIR");
    if (dir == nullptr) return;
    ConAttachSettings settings;
    settings.dir = dir;
    if (!con_attach_start(settings)) std::exit(1);
    if (std::getenv("WIREKIN_BENCH_ATTACH_WAIT") == nullptr) return;
    while (con_attach_count() == 0) con_delay(10);
}

}  // namespace

int main(int argc, char** argv) {
    bench_door_session(true);
    if (argc > 2 && std::strcmp(argv[2], "uart") == 0 && !remote_session()) return 1;
    serve_consoles();
    speed_test.modem_speed = 9600;
    speed_test.modifier = 3;
    Real6 size;
    real6_store(size, 500000.0L);
    const auto start = std::chrono::steady_clock::now();
    simulate_download(size);
    if (!door_session.local_session) com_drain();
    con_flush();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::FILE* out = argc > 1 ? std::fopen(argv[1], "w") : stderr;
    if (out == nullptr) return 1;
    std::fprintf(out, "%llu %.3f %.0f\n", static_cast<unsigned long long>(download_steps),
                 took.count(), static_cast<double>(download_steps) / took.count());
    if (out != stderr) std::fclose(out);
    return 0;
}
