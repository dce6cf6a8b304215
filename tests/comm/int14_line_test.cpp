// The FOSSIL and DigiDriver stand-ins over a descriptor line, where the
// bytes they send go in through the line's window of room.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "lines/inherited_fds.h"
#include "lines/line.h"
#include "lines/line_open.h"
#include "lines/line_registry.h"
#include "pc/digi_service.h"
#include "pc/fossil_service.h"

namespace {

// What the caller has received so far, waiting up to ms for more.
void take_what_came(int fd, std::string& got, int ms) {
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, ms) > 0) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return;
        got.append(buf, static_cast<std::size_t>(n));
    }
}

RealModeRegs call(void (*service)(RealModeRegs&), std::uint8_t function, std::uint8_t al = 0) {
    RealModeRegs r;
    r.set_ax(function, al);
    r.dx = 0;
    service(r);
    return r;
}

// Every answer to a byte sent shows room and carrier, a key the caller typed
// shows while the door keeps sending, and the caller gets every byte as sent.
TEST(Int14OverADescriptorLine, SentBytesAnswerAndArriveWhileAKeyWaits) {
    struct Case {
        const char* name;
        void (*service)(RealModeRegs&);
    };
    for (const Case& c : {Case{"fossil", fossil_service_int14}, Case{"digi", digi_service_int14}}) {
        SCOPED_TRACE(c.name);
        int sv[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        fd_inherited_add(sv[0]);  // as a board hands it over
        std::string error;
        line_set_for_port(1, line_open("fd:" + std::to_string(sv[0]) + ",raw", error));
        ASSERT_NE(line_if_open(1), nullptr) << error;
        ASSERT_EQ(::write(sv[1], "k", 1), 1);
        std::string sent;
        std::string got;
        bool key_seen = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (int i = 0; (!key_seen || sent.size() < 4000) && std::chrono::steady_clock::now() < end;
             ++i) {
            const auto b = static_cast<std::uint8_t>('a' + i % 26);
            const RealModeRegs r = call(c.service, 0x01, b);
            sent.push_back(static_cast<char>(b));
            ASSERT_EQ(r.ah() & 0x20, 0x20);
            ASSERT_EQ(r.al() & 0x80, 0x80);
            key_seen = key_seen || (r.ah() & 0x01) != 0;
            if (i % 1000 == 999) {
                line_if_open(1)->flush();
                take_what_came(sv[1], got, 0);
            }
        }
        EXPECT_TRUE(key_seen);
        EXPECT_EQ(call(c.service, 0x02).al(), 'k');
        for (int i = 0; i < 100; ++i) sent.push_back('z');
        for (int i = 0; i < 100; ++i) call(c.service, 0x01, 'z');
        line_if_open(1)->flush();
        while (got.size() < sent.size() && std::chrono::steady_clock::now() < end)
            take_what_came(sv[1], got, 100);
        EXPECT_EQ(got.size(), sent.size());
        EXPECT_TRUE(got == sent);
        line_set_for_port(1, nullptr);
        ::close(sv[1]);
    }
}

}  // namespace
