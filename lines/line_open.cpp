// Opening a line from its VESTRA_COM<n> value: device paths, stdio, fd:N,
// listen:HOST:PORT and connect:HOST:PORT, with the ,raw and ,telnet suffixes
// and the caller's character set.

#include "lines/line_open.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include "common/unique_fd.h"
#include "console/console.h"
#include "lines/inherited_fds.h"
#include "lines/line_fd.h"
#include "lines/line_handoff.h"
#include "lines/line_lock.h"
#include "lines/line_suffix.h"

namespace {

struct HostPort {
    std::string host;
    std::string port;
};

bool split_host_port(std::string_view s, HostPort& hp, std::string& error) {
    const auto colon = s.rfind(':');
    if (colon == std::string_view::npos || colon + 1 == s.size()) {
        error = "expected HOST:PORT";
        return false;
    }
    std::string_view host = s.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    hp.host = std::string(host);
    hp.port = std::string(s.substr(colon + 1));
    int port = 0;
    auto [end, ec] = std::from_chars(hp.port.data(), hp.port.data() + hp.port.size(), port);
    if (ec != std::errc() || end != hp.port.data() + hp.port.size() || port < 0 || port > 65535) {
        error = "bad port number \"" + hp.port + "\"";
        return false;
    }
    return true;
}

std::string errno_text() {
    return std::strerror(errno);
}

addrinfo* resolve(const HostPort& hp, bool passive, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = passive ? AI_PASSIVE : 0;
    addrinfo* list = nullptr;
    const int rc =
        getaddrinfo(hp.host.empty() ? nullptr : hp.host.c_str(), hp.port.c_str(), &hints, &list);
    if (rc != 0) {
        error = std::string("cannot resolve \"") + hp.host + "\": " + gai_strerror(rc);
        return nullptr;
    }
    return list;
}

void tune_socket(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

std::unique_ptr<Line> tcp_line(UniqueFd fd, bool raw, TelnetMode mode) {
    tune_socket(fd.get());
    FdLineSetup s;
    s.in_fd = s.out_fd = fd.release();  // the line closes it from here on
    s.owns_fds = true;
    s.is_socket = true;
    s.ends_connection = true;
    s.telnet = raw ? TelnetMode::kNone : mode;
    return std::make_unique<FdLine>(s);
}

// Waits for the one caller; Ctrl+C (the Break key) and a termination
// signal act meanwhile, as in any other wait of the console.
int accept_one(int listener) {
    for (;;) {
        pollfd p{listener, POLLIN, 0};
        const int rc = con_wait(&p, 1, 200);
        con_flush();
        if (rc < 0 && errno != EINTR) return -1;
        if (rc <= 0) continue;
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0 || (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN)) return fd;
    }
}

std::unique_ptr<Line> open_listen(std::string_view where, bool raw, std::string& error) {
    HostPort hp;
    if (!split_host_port(where, hp, error)) return nullptr;
    addrinfo* list = resolve(hp, true, error);
    if (!list) return nullptr;
    UniqueFd listener;
    for (addrinfo* a = list; a && !listener.valid(); a = a->ai_next) {
        listener.reset(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
        if (!listener.valid()) continue;
        int one = 1;
        setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(listener.get(), a->ai_addr, a->ai_addrlen) != 0 ||
            ::listen(listener.get(), 1) != 0) {
            error = "cannot listen on " + std::string(where) + ": " + errno_text();
            listener.reset();
        }
    }
    freeaddrinfo(list);
    if (!listener.valid()) return nullptr;
    UniqueFd fd(accept_one(listener.get()));
    const int saved = errno;
    listener.reset();
    if (!fd.valid()) {
        error = "accepting a caller failed: " + std::string(std::strerror(saved));
        return nullptr;
    }
    return tcp_line(std::move(fd), raw, TelnetMode::kOffer);
}

std::unique_ptr<Line> open_connect(std::string_view where, bool raw, std::string& error) {
    HostPort hp;
    if (!split_host_port(where, hp, error)) return nullptr;
    addrinfo* list = resolve(hp, false, error);
    if (!list) return nullptr;
    UniqueFd fd;
    for (addrinfo* a = list; a && !fd.valid(); a = a->ai_next) {
        fd.reset(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
        if (!fd.valid()) continue;
        if (::connect(fd.get(), a->ai_addr, a->ai_addrlen) != 0) {
            error = "cannot connect to " + std::string(where) + ": " + errno_text();
            fd.reset();
        }
    }
    freeaddrinfo(list);
    if (!fd.valid()) return nullptr;
    return tcp_line(std::move(fd), raw, TelnetMode::kOffer);
}

// A stream socket, and whether it is a TCP one.
bool is_stream_socket(int fd, bool& tcp) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return false;
    int type = 0;
    socklen_t tlen = sizeof type;
    getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &tlen);
    tcp = ss.ss_family == AF_INET || ss.ss_family == AF_INET6;
    return type == SOCK_STREAM;
}

// A terminal with modem lines reports DCD; a pty has none.
CarrierSource terminal_carrier(int fd) {
    int bits = 0;
    return ioctl(fd, TIOCMGET, &bits) == 0 ? CarrierSource::kModemLines : CarrierSource::kPeerOpen;
}

// Raw mode for terminal lines; closing the line (at exit too) restores it.
std::unique_ptr<Line> finish(FdLineSetup s, std::string& error) {
    auto line = std::make_unique<FdLine>(s);
    if (s.is_terminal) {
        if (!line->make_raw()) {
            error = "cannot set the terminal modes: " + errno_text();
            line->close();
            return nullptr;
        }
    }
    return line;
}

// Standard input and output as the program was started with them: a stdio
// line reads the one and writes the other, so a pipe serves as well as a
// terminal or socket, but a descriptor the program opened in a gap never does.
bool stdio_usable(std::string& error) {
    struct stat st {};
    if (!fd_inherited(STDIN_FILENO) || fstat(STDIN_FILENO, &st) != 0) {
        error = "standard input is not open";
        return false;
    }
    if (!fd_inherited(STDOUT_FILENO) || fstat(STDOUT_FILENO, &st) != 0) {
        error = "standard output is not open";
        return false;
    }
    return true;
}

// A socket handed over by the BBS (fd:) carries the telnet session the BBS
// negotiated, whether it is the TCP connection itself or a local socket
// bridged to it; standard input speaks telnet only when it is a TCP socket.
// A line marked ,telnet is a raw telnet connection the door owns (under a
// super-server): it offers the negotiation itself, as a listen: line does.
std::unique_ptr<Line> open_descriptor(int in_fd, int out_fd, bool raw, bool handed_over,
                                      FdLineSetup s, std::string& error, bool telnet = false) {
    if (handed_over ? !line_handle_usable(in_fd, error) : !stdio_usable(error)) return nullptr;
    struct stat st {};
    s.in_fd = in_fd;
    s.out_fd = out_fd;
    fstat(out_fd, &st);
    s.is_socket = S_ISSOCK(st.st_mode);
    bool tcp = false;
    if (is_stream_socket(in_fd, tcp) && (tcp || handed_over) && !raw)
        s.telnet = TelnetMode::kAnswer;
    if (telnet) s.telnet = TelnetMode::kOffer;
    if (isatty(in_fd)) {
        s.is_terminal = true;
        if (!s.watch_sighup) s.carrier = terminal_carrier(in_fd);
    }
    return finish(s, error);
}

// What a path that is no serial device or terminal is instead.
std::string not_a_device(const std::string& path, const struct stat& st) {
    if (S_ISCHR(st.st_mode))
        return path + " is a character device but not a terminal (so no serial device or pty)";
    const char* kind = S_ISREG(st.st_mode)    ? "a regular file"
                       : S_ISDIR(st.st_mode)  ? "a directory"
                       : S_ISFIFO(st.st_mode) ? "a named pipe"
                       : S_ISSOCK(st.st_mode) ? "a socket file"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                                              : "an unknown kind of file";
    return path + " is " + kind + ", not a serial device or terminal";
}

// Only a character device that is a terminal (a serial device, a pty) opens:
// the kind is looked at before the open, so a file is never opened (and so
// never written), and again on the descriptor, which is what the line uses.
std::unique_ptr<Line> open_device(const std::string& path, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = "cannot open " + path + ": " + errno_text();
        return nullptr;
    }
    if (!S_ISCHR(st.st_mode)) {
        error = not_a_device(path, st);
        return nullptr;
    }
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        error = "cannot open " + path + ": " + errno_text();
        return nullptr;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISCHR(st.st_mode) || !isatty(fd.get())) {
        error = not_a_device(path, st);
        return nullptr;
    }
    if (!line_lock_device(path, fd.get(), error)) return nullptr;
    FdLineSetup s;
    s.is_terminal = true;
    s.is_device = true;
    s.carrier = terminal_carrier(fd.get());
    s.in_fd = s.out_fd = fd.release();  // the line closes it from here on
    s.owns_fds = true;
    return finish(s, error);
}

bool parse_fd(std::string_view s, int& fd) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), fd);
    return ec == std::errc() && end == s.data() + s.size() && fd >= 0;
}

std::unique_ptr<Line> open_value(std::string_view value, const LineSuffixes& suffixes,
                                 std::string& error) {
    const bool raw = suffixes.raw;
    const bool telnet = suffixes.telnet;
    if (value == "stdio") {
        con_use_headless();
        FdLineSetup s;
        s.watch_sighup = true;
        return open_descriptor(0, 1, raw, false, s, error, telnet);
    }
    if (value.substr(0, 3) == "fd:") {
        int fd = -1;
        if (!parse_fd(value.substr(3), fd)) {
            error = "expected fd:N with N a descriptor number";
            return nullptr;
        }
        // Started by a BBS with no keyboard on standard input (/dev/null, a
        // pipe): a plain console would take its end of input for Break.
        if (!isatty(STDIN_FILENO)) con_use_headless();
        FdLineSetup s;
        s.owns_fds = true;
        return open_descriptor(fd, fd, raw, true, s, error, telnet);
    }
    if (value.substr(0, 7) == "listen:") return open_listen(value.substr(7), raw, error);
    if (value.substr(0, 8) == "connect:") return open_connect(value.substr(8), raw, error);
    if (!value.empty() && value.front() == '/') {
        if (telnet) {
            error = ",telnet is for stdio, fd:N, listen: and connect: lines, not a device";
            return nullptr;
        }
        return open_device(std::string(value), error);
    }
    error = "not a device path, stdio, fd:N, listen:HOST:PORT or connect:HOST:PORT";
    return nullptr;
}

}  // namespace

// The character set comes last: a ,detect line's probe needs the line in
// raw mode and the telnet offers sent.
std::unique_ptr<Line> line_open(std::string_view value, std::string& error) {
    LineSuffixes suffixes;
    if (!line_take_suffixes(value, suffixes, error)) return nullptr;
    auto line = open_value(value, suffixes, error);
    if (line) line->set_charset(suffixes.charset);
    return line;
}
