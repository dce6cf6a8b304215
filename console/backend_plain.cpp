// The plain back end for pipes and scripts: the text goes to standard output
// in the order it is written, and keys come from standard input.

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "console/con_internal.h"
#include "console/cp437.h"

namespace {

std::string g_out;
bool g_pending_cr = false;  // a CR that only counts if no LF follows it
bool g_line_start = true;

void emit(std::string_view s) {
    g_out.append(s);
    if (g_out.size() >= 8192) {
        std::fwrite(g_out.data(), 1, g_out.size(), stdout);
        g_out.clear();
    }
}

// CR LF becomes one newline; a lone CR that returns mid-line is kept so a
// progress line still overwrites itself on a terminal.
void plain_char(std::uint8_t c) {
    if (c == 13) {
        g_pending_cr = true;
        return;
    }
    if (c == 10) {
        g_pending_cr = false;
        g_line_start = true;
        emit("\n");
        return;
    }
    if (g_pending_cr && !g_line_start) emit("\r");
    g_pending_cr = false;
    g_line_start = false;
    if (c == 7) {
        emit("\a");
    } else if (c == 8) {
        emit("\b");
    } else {
        emit(cp437_utf8(c));
    }
}

class PlainBackend final : public ConBackendOps {
  public:
    ConBackend kind() const override { return ConBackend::kPlain; }

    void flush() override {
        if (!g_out.empty()) std::fwrite(g_out.data(), 1, g_out.size(), stdout);
        g_out.clear();
        std::fflush(stdout);
    }

    bool fill_keys(int timeout_ms) override {
        if (eof_) return false;
        if (timeout_ms != 0) flush();
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int ready = con_wait(&p, 1, timeout_ms);
        if (ready <= 0) return true;  // nothing yet, or a signal to act on
        unsigned char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0) return errno == EINTR || errno == EAGAIN;
        if (n == 0) {
            eof_ = true;
            return false;
        }
        for (ssize_t i = 0; i < n; ++i) take(buf[i]);
        return true;
    }

    int input_fd() const override { return STDIN_FILENO; }

    // The program's output ends with a line end, so a shell prompt starts afresh.
    void shutdown() override {
        if (!g_line_start) emit("\n");
        g_line_start = true;
        g_pending_cr = false;
        flush();
    }

    // Standard output now belongs to a caller: the local text not yet
    // written is dropped.
    void abandon() override {
        g_out.clear();
        g_line_start = true;
        g_pending_cr = false;
        std::fflush(stdout);
    }

  private:
    // An LF ends a line as Enter does; CR LF is one Enter.
    void take(unsigned char c) {
        const bool after_cr = last_cr_;
        last_cr_ = c == 13;
        if (c == 10) {
            if (!after_cr) g_keys.push_back(13);
            return;
        }
        if (c == 0) {  // a bare 0 would make the next byte a scan code: Ctrl+@ as the PC has it
            g_keys.push_back(0);
            g_keys.push_back(3);
            return;
        }
        g_keys.push_back(c == 127 ? 8 : c);
    }

    bool eof_ = false;
    bool last_cr_ = false;
};

}  // namespace

ConBackendOps* con_plain_backend() {
    static PlainBackend backend;
    g_char_sink = plain_char;
    return &backend;
}
