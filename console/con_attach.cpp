// The attach server: the listening socket in its directory, the connections
// it accepts (only the program's own user or root), and the consoles served
// from inside the program's waits. Nothing here runs while no console is
// attached: the listening socket is one more descriptor in the poll set.

#include "console/con_attach.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "common/file_cleanup.h"
#include "common/monotonic_clock.h"
#include "console/attach_console.h"
#include "console/attach_dir.h"

namespace {

constexpr std::size_t kMaxAttached = 4;
constexpr std::size_t kMaxConnections = 8;  // attached ones and those not yet introduced

struct AttachServer {
    UniqueFd listener;
    std::string path;
    int node = 1;
    std::vector<std::unique_ptr<AttachConsole>> consoles;
    ConAttachInfoFn info = nullptr;
    ConAttachLogFn log = nullptr;
};

AttachServer g_server;
bool g_pumping = false;

void log_line(const std::string& text) {
    if (g_server.log) g_server.log(text);
}

// A problem with serving at all: once on standard error and in the log.
void report(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
    log_line(text);
}

std::size_t attached_count() {
    return static_cast<std::size_t>(std::count_if(g_server.consoles.begin(),
                                                  g_server.consoles.end(),
                                                  [](const auto& c) { return c->attached(); }));
}

std::string info_payload() {
    AttachInfo info;
    if (g_server.info) g_server.info(info);
    info.node = g_server.node;
    info.pid = static_cast<long>(::getpid());
    info.consoles = static_cast<int>(attached_count());
    return attach_encode_info(info);
}

std::string uid_text(const AttachConsole& c) {
    return "uid " + std::to_string(c.uid());
}

// A socket at the path that answers is another door's; one that refuses is stale.
bool socket_is_live(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISSOCK(st.st_mode)) return true;     // not ours to replace
    const int fd = attach_connect(path, true);  // never waits on the other door
    if (fd < 0) return errno != ECONNREFUSED && errno != ENOENT;
    ::close(fd);
    return true;
}

int listen_at(const std::string& path) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, path.size());
    ::unlink(path.c_str());
    // The socket itself is the user's alone too, not only its directory.
    const mode_t mask = ::umask(077);
    const int bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    ::umask(mask);
    if (bound != 0) return -1;
    if (::listen(fd.get(), 8) != 0) {
        ::unlink(path.c_str());
        return -1;
    }
    return fd.release();
}

// The peer's uid decides before anything is read from it.
void accept_one() {
    const int fd =
        ::accept4(g_server.listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        (cred.uid != ::geteuid() && cred.uid != 0)) {
        ::close(fd);
        log_line("console refused: uid " + std::to_string(cred.uid) + " is not the door's user");
        return;
    }
    auto console = std::make_unique<AttachConsole>(fd, cred.uid);
    if (g_server.consoles.size() >= kMaxConnections) {
        console->queue(attach_frame(AttachType::kRefuse, "Too many connections to this node."),
                       monotonic_ns());
        console->send_queued(monotonic_ns());
        log_line("console refused: too many connections (" + uid_text(*console) + ")");
        return;
    }
    g_server.consoles.push_back(std::move(console));
}

void refuse(AttachConsole& c, const std::string& why, long long now) {
    c.queue(attach_frame(AttachType::kRefuse, why), now);
    c.close_when_sent();
    log_line("console refused: " + why + " (" + uid_text(c) + ")");
}

void hello(AttachConsole& c, const AttachMessage& m, long long now) {
    AttachHello h;
    if (c.attached() || !attach_decode_size(m.payload, h, true)) {
        refuse(c, "Bad hello.", now);
        return;
    }
    if (attached_count() >= kMaxAttached) {
        refuse(c,
               std::to_string(kMaxAttached) + " consoles are already attached to node " +
                   std::to_string(g_server.node) + ".",
               now);
        return;
    }
    c.attach(h);
    c.queue(attach_frame(AttachType::kInfo, info_payload()), now);
    log_line("console attached (" + uid_text(c) + ", " + std::to_string(h.cols) + "x" +
             std::to_string(h.rows) + " " + (h.term.empty() ? "ansi" : h.term) + ")");
    c.draw(g_con, now);
}

// Acts on one message; keys go to the key queue as typed at the keyboard.
void handle(AttachConsole& c, const AttachMessage& m, std::string& keys, long long now) {
    switch (m.type) {
        case AttachType::kHello:
            hello(c, m, now);
            break;
        case AttachType::kResize: {
            AttachHello h;
            if (c.attached() && attach_decode_size(m.payload, h, false)) c.resize(h.rows, h.cols);
            break;
        }
        case AttachType::kKeys:
            if (c.attached()) c.decode_keys(m.payload, keys, now);
            break;
        case AttachType::kList:
            c.queue(attach_frame(AttachType::kInfo, info_payload()), now);
            c.close_when_sent();
            break;
        default:
            break;
    }
}

// Ctrl+C from a console is the Break key, as it is on the local terminal.
bool deliver_keys(const std::string& keys) {
    for (char k : keys) {
        if (k == 3) {
            con_request_break();
        } else {
            g_keys.push_back(static_cast<std::uint8_t>(k));
        }
    }
    return !keys.empty();
}

void drop(std::size_t i, const std::string& why) {
    AttachConsole& c = *g_server.consoles[i];
    if (c.attached()) log_line("console detached (" + uid_text(c) + why + ")");
    g_server.consoles.erase(g_server.consoles.begin() + static_cast<std::ptrdiff_t>(i));
}

// Frames due, output, stalls and finished answers, for every console.
void settle(long long now) {
    for (std::size_t i = g_server.consoles.size(); i-- > 0;) {
        AttachConsole& c = *g_server.consoles[i];
        if (c.frame_wait(g_con, now) == 0) c.draw(g_con, now);
        const bool gone = !c.send_queued(now);
        if (gone || (c.closing() && c.empty_queue())) {
            drop(i, "");
        } else if (c.stalled(now)) {
            drop(i, ", took nothing for 60 s");
        }
    }
}

}  // namespace

void con_attach_set_hooks(ConAttachInfoFn info, ConAttachLogFn log) {
    g_server.info = info;
    g_server.log = log;
}

int con_attach_count() {
    return static_cast<int>(attached_count());
}

const std::string& con_attach_path() {
    return g_server.path;
}

bool con_attach_start(const ConAttachSettings& settings) {
    if (g_server.listener.get() >= 0) return true;
    g_server.node = settings.node;
    const uid_t uid = ::geteuid();
    const std::string dir =
        settings.dir.empty() ? attach_default_dirs(uid, true).front() : settings.dir;
    std::string path = dir + "/" + attach_socket_name(settings.node, 0);
    if (path.size() > attach_max_path()) {
        report("attach socket path too long, no console served: " + path);
        return false;
    }
    if (const std::string why = attach_dir_prepare(dir, uid); !why.empty()) {
        report("attach directory " + dir + " " + why + ", no console served");
        return false;
    }
    if (socket_is_live(path)) path = dir + "/" + attach_socket_name(settings.node, ::getpid());
    if (path.size() > attach_max_path()) {
        report("attach socket path too long, no console served: " + path);
        return false;
    }
    const int fd = listen_at(path);
    if (fd < 0) {
        report("attach socket " + path + " cannot be made: " + std::strerror(errno));
        return false;
    }
    g_server.listener.reset(fd);
    g_server.path = path;
    file_cleanup_add(path);
    return true;
}

// The last frame, then the end message; what a console does not take at once is lost.
void con_attach_stop() {
    if (g_server.listener.get() < 0) return;
    const long long now = monotonic_ns();
    for (auto& c : g_server.consoles) {
        if (!c->attached()) continue;
        c->draw(g_con, now);
        c->queue(
            attach_frame(AttachType::kEnd, "Node " + std::to_string(g_server.node) + " has ended."),
            now);
        c->send_queued(now);
    }
    while (!g_server.consoles.empty()) drop(g_server.consoles.size() - 1, "");
    g_server.listener.reset();
    ::unlink(g_server.path.c_str());
    file_cleanup_remove(g_server.path);
    g_server.path.clear();
}

bool con_attach_serving() {
    return g_server.listener.get() >= 0;
}

int con_attach_poll_fds(pollfd* fds, int room, long long& timeout_ns) {
    if (!con_attach_serving() || room <= 0) return 0;
    const long long now = monotonic_ns();
    int n = 0;
    fds[n++] = {g_server.listener.get(), POLLIN, 0};
    auto shorten = [&](long long ns) {
        if (ns >= 0 && (timeout_ns < 0 || ns < timeout_ns)) timeout_ns = ns;
    };
    for (const auto& c : g_server.consoles) {
        if (n >= room) break;
        const bool out = c->has_queued();
        fds[n++] = {c->fd(), static_cast<short>(POLLIN | (out ? POLLOUT : 0)), 0};
        shorten(c->frame_wait(g_con, now));
        shorten(c->key_wait(now));
        shorten(c->stall_wait(now));
    }
    return n;
}

bool con_attach_serve(const pollfd* fds, int count) {
    if (!con_attach_serving()) return false;
    const long long now = monotonic_ns();
    std::string keys;
    for (int i = 1; i < count; ++i) {
        for (std::size_t k = 0; k < g_server.consoles.size(); ++k) {
            AttachConsole& c = *g_server.consoles[k];
            if (c.fd() != fds[i].fd) continue;
            if (fds[i].revents & POLLOUT) c.note_writable();
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) break;
            std::vector<AttachMessage> messages;
            const bool alive = c.receive(messages);
            for (const AttachMessage& m : messages) handle(c, m, keys, now);
            if (!alive) drop(k, "");
            break;
        }
    }
    for (const auto& c : g_server.consoles) c->key_timeout(keys, now);
    if (count > 0 && (fds[0].revents & POLLIN)) accept_one();
    settle(now);
    return deliver_keys(keys);
}

// Busy output looks at the consoles once a frame, not at every call.
void con_attach_pump() {
    if (!con_attach_serving() || g_server.consoles.empty() || g_pumping) return;
    static long long last = 0;
    const long long now = monotonic_ns();
    if (now - last < kAttachFrameNs) return;
    last = now;
    g_pumping = true;
    std::array<pollfd, kMaxConnections + 1> fds{};
    long long timeout = 0;
    const int n = con_attach_poll_fds(fds.data(), static_cast<int>(fds.size()), timeout);
    if (::poll(fds.data(), static_cast<nfds_t>(n), 0) >= 0) con_attach_serve(fds.data(), n);
    g_pumping = false;
}
