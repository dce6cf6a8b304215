// A small program over the console for the pseudo-terminal tests: each mode
// shows one behaviour of the terminal and plain back ends.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/dos_error.h"
#include "common/safe_file.h"
#include "console/console.h"

namespace {

void exit_note() {
    con_write_line("exit procedure ran");
}

// Every colour pair the tests look at, then a line read echoed back.
void colours() {
    con_clear_window();
    for (int c = 0; c < 16; ++c) {
        con_goto_xy(1 + c * 4, 2);
        con_text_color(c);
        con_text_background(c == 0 ? 7 : 0);
        con_write("C" + std::to_string(c));
    }
    con_goto_xy(1, 3);
    con_text_color(12 + 16);
    con_text_background(1);
    con_write("BLINK");
    con_goto_xy(1, 4);
    con_text_color(7);
    con_text_background(0);
    con_write(std::string("\xC9\xCD\xBB\x01\x03\xB0\xDB", 7));
    con_goto_xy(1, 6);
    con_write("Name: ");
    const std::string name = con_read_line();
    con_write_line("Hello, " + name + "!");
}

// Shows each key's codes until q.
void keys() {
    con_write_line("Press keys, q ends");
    for (;;) {
        const int k = con_read_key();
        if (k == 'q') break;
        if (k == 0) {
            con_write_line("ext " + std::to_string(con_read_key()));
        } else {
            con_write_line("key " + std::to_string(k));
        }
    }
}

// Waits for keys forever: for Break and signals.
void wait_forever() {
    con_write("Waiting");
    for (;;) con_read_key();
}

void progress(int n) {
    con_clear_window();
    con_write("Progress: ");
    for (int i = 0; i < n; ++i) {
        con_goto_xy(11, 1);
        con_write(std::to_string(i * 100 / n) + "%");
    }
    con_write_line();
    con_write_line("done");
}

// A progress bar that redraws its whole line every step, with a short delay.
void bar(int steps, int ms) {
    con_clear_window();
    for (int i = 0; i <= steps; ++i) {
        const int filled = i * 50 / steps;
        con_goto_xy(1, 10);
        con_text_color(10);
        con_write(std::string(static_cast<std::size_t>(filled), '\xDB'));
        con_text_color(8);
        con_write(std::string(static_cast<std::size_t>(50 - filled), '\xB0'));
        con_text_color(15);
        con_write(" " + std::to_string(i * 100 / steps) + "%");
        con_delay(ms);
    }
    con_write_line();
}

void numbers() {
    con_write("Number: ");
    long v = 0;
    const bool ok = con_read_long(v);
    con_write_line(ok ? "got " + std::to_string(v) : std::string("not a number"));
}

void delay(int ms) {
    con_write("Sleeping");
    con_delay(ms);
    con_write_line(" woke");
}

}  // namespace

// Text that leaves its last 7000 bytes (READY and what follows) for the flush
// at the start of the next wait: plain output goes out in 8192-byte pieces,
// so on a slow reader that flush is still writing when READY is read.
void bulk() {
    con_write(std::string(8192 + 1000, 'x') + "READY" + std::string(5995, 'y'));
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "bulk") == 0) {
        bulk();
        --argc;
        ++argv;
    }
    const std::string mode = argc > 1 ? argv[1] : "colours";
    const int n = argc > 2 ? std::atoi(argv[2]) : 0;
    con_init();
    if (mode == "quiet") {  // never draws
        std::fputs("nothing drawn\n", stderr);
        return 0;
    }
    con_add_exit_proc(exit_note);
    if (mode == "colours") colours();
    if (mode == "keys") keys();
    if (mode == "wait") wait_forever();
    if (mode == "progress") progress(n > 0 ? n : 100000);
    if (mode == "numbers") numbers();
    if (mode == "bar") bar(n > 0 ? n : 1000, argc > 3 ? std::atoi(argv[3]) : 1);
    if (mode == "error") runtime_error(2, "PLAYER.DAT", "open");
    if (mode == "exit7") con_exit(7);
    if (mode == "clear") {  // a clear and a move between two texts
        con_write("before");
        con_clear_window();
        con_goto_xy(30, 12);
        con_write_line("after");
    }
    if (mode == "delay") delay(n > 0 ? n : 200);
    if (mode == "replace") {  // a replacement file half written when a signal comes
        SafeFileWriter w;
        w.begin("LEFT.NEW");
        w.write("half");
        wait_forever();
    }
    if (mode == "hang") {  // an exit procedure that never returns, outside every wait
        SafeFileWriter w;
        w.begin("LEFT.NEW");
        con_add_exit_proc([] {
            con_write("hanging");
            con_flush();
            for (;;) ::pause();
        });
        wait_forever();
    }
    if (mode == "abort") {
        con_write("Aborting");
        con_flush();
        std::abort();
    }
    return 0;
}
