// Output waits for a caller who takes nothing, through the front end with
// each driver: the stall rules end a dead caller as carrier loss, a wait ends
// as soon as the line moves, nothing waits once the door has given up on its
// caller, the FOSSIL and DigiDriver flushes wait for an empty queue, and the
// sysop's keys of a stall act once output moves again. Time is a fake clock
// that only the line's pauses advance.

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "console/console.h"
#include "doorkit/comm/com.h"
#include "doorkit/comm/uart.h"
#include "doorkit/config/door_session.h"
#include "doorkit/door/door_stall.h"
#include "lines/line.h"
#include "lines/line_registry.h"
#include "lines/output_wait.h"
#include "pc/port_io.h"
#include "pc/uart16550.h"

namespace {

long long g_now = 0;
long long fake_clock() {
    return g_now;
}

constexpr std::size_t kFull = 16 * 1024;  // the queue at which the line's CTS drops

// A line whose descriptor takes `rate` bytes per millisecond of pausing
// from `moves_at` on, and nothing before.
class StuckLine : public Line {
  public:
    StuckLine() {
        if (::pipe(pipe_) != 0) pipe_[0] = pipe_[1] = -1;
    }
    ~StuckLine() override {
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    std::size_t read(std::uint8_t*, std::size_t) override { return 0; }
    bool has_buffered_input() const override { return false; }
    void poll_input() override {}
    void write(const std::uint8_t*, std::size_t n) override {
        if (!carrier_) return;
        if (queued_ == 0) moved_ = g_now;
        queued_ += n;
        written_ += n;
    }
    void flush() override {}
    bool clear_to_send() const override { return carrier_ && queued_ < kFull; }
    void wait_writable(int ms) override {
        g_now += ms;
        if (g_now < moves_at || rate == 0 || queued_ == 0) return;
        if (on_first_move) {
            on_first_move();
            on_first_move = nullptr;
        }
        const std::size_t take = rate * static_cast<std::size_t>(ms);
        queued_ -= take < queued_ ? take : queued_;
        moved_ = g_now;
    }
    std::size_t queued() const override { return queued_; }
    long long output_moved_ms() const override { return moved_; }
    void hang_up() override {
        carrier_ = false;
        queued_ = 0;
    }
    bool carrier() override { return carrier_; }
    int poll_fd() const override { return pipe_[0]; }
    void close() override {}

    // Fills the queue (as earlier output would have) without counting it;
    // the serial model then looks at the line, as each earlier byte sent
    // would have made it do.
    void fill(std::size_t n) {
        write(nullptr, n);
        written_ = 0;
        hw_idle();  // may pause on the full line: the fill ends after it
        moved_ = g_now;
    }
    std::size_t written() const { return written_; }

    std::size_t rate = 0;
    long long moves_at = 0;
    void (*on_first_move)() = nullptr;

  private:
    int pipe_[2] = {-1, -1};
    std::size_t queued_ = 0;
    std::size_t written_ = 0;
    long long moved_ = 0;
    bool carrier_ = true;
};

enum class Driver { kUart, kFossil, kDigi };
constexpr Driver kDrivers[] = {Driver::kUart, Driver::kFossil, Driver::kDigi};

const char* name(Driver d) {
    return d == Driver::kUart ? "uart" : d == Driver::kFossil ? "fossil" : "digi";
}

class OutputWaitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        output_wait_reset();
        output_wait_set_clock(fake_clock);
        g_now = 100000;
    }
    void TearDown() override {
        uart_close_all();
        hw_reset();
        uart_reset();
        com_select_internal();
        line_set_for_port(1, nullptr);
        output_wait_reset();
    }

    // COM1 on a fresh stuck line, opened through the front end.
    StuckLine& open(Driver d) {
        auto owned = std::make_unique<StuckLine>();
        StuckLine& line = *owned;
        line_set_for_port(1, std::move(owned));
        hw_reset();
        uart_reset();
        uart_model_attach(1, &line);
        ComPortTable table;
        com_get_port_table(table);
        com_set_port_table(table);
        CountedString<255> ident;
        if (d == Driver::kUart) com_select_internal();
        if (d == Driver::kFossil) com_select_fossil(ident);
        if (d == Driver::kDigi) com_select_digi(ident);
        com_open(1);
        EXPECT_TRUE(com_open_ok);
        com_set_speed(38400);
        return line;
    }
};

TEST(OutputStallRule, DeadOutputByQueueAndTime) {
    constexpr std::size_t kMiB = 1024 * 1024;
    const struct {
        std::size_t queued;
        long long still_for, moved_ago;
        bool dead;
    } cases[] = {
        {0, 120000, 120000, false},     // nothing queued: nothing waits
        {kFull, 59999, 59999, false},   //
        {kFull, 60000, 60000, true},    // one wait without progress for 60 s
        {kFull, 30000, 90000, false},   // the wait itself began 30 s ago
        {kMiB, 9999, 10000, false},     // exactly 1 MiB is not more than 1 MiB
        {kMiB + 1, 1000, 9999, false},  //
        {kMiB + 1, 1000, 10000, true},  // more than 1 MiB, nothing taken for 10 s
        {8 * kMiB, 1000, 10000, true},
    };
    const long long now = 1000000;
    for (const auto& c : cases)
        EXPECT_EQ(output_stall_rule(c.queued, now - c.still_for, now - c.moved_ago, now), c.dead)
            << c.queued << " " << c.still_for << " " << c.moved_ago;
}

// A byte sent while the line is full, with each driver.
TEST_F(OutputWaitTest, SendOnAFullLine) {
    const struct {
        const char* what;
        std::size_t rate;
        long long moves_after;
        bool abandoned;
        long long waited;  // fake milliseconds, at least
        long long at_most;
        bool queued, carrier;
    } cases[] = {
        {"moves after 5 s", 64, 5000, false, 5000, 5100, true, true},
        {"never moves", 0, 0, false, 60000, 60100, false, false},
        {"the door gave up, the caller still reads", 64, 1000, true, 1000, 1100, true, true},
        {"the door gave up on a still caller", 0, 0, true, 3000, 3100, false, true},
    };
    for (const Driver d : kDrivers) {
        for (const auto& c : cases) {
            SetUp();
            StuckLine& line = open(d);
            line.fill(kFull);
            line.rate = c.rate;
            line.moves_at = g_now + c.moves_after;
            if (c.abandoned) output_wait_abandon();
            const long long start = g_now;
            com_send('Z');
            const long long waited = g_now - start;
            EXPECT_GE(waited, c.waited) << name(d) << ": " << c.what;
            EXPECT_LE(waited, c.at_most) << name(d) << ": " << c.what;
            EXPECT_EQ(line.written() > 0, c.queued) << name(d) << ": " << c.what;
            EXPECT_EQ(line.carrier(), c.carrier) << name(d) << ": " << c.what;
            TearDown();
        }
    }
}

// FOSSIL 08h and DigiDriver 11h at the door's exit: the whole queue goes,
// unless the caller is dead or the door has given up on a still line.
TEST_F(OutputWaitTest, FlushWaitsForAnEmptyQueue) {
    constexpr std::size_t kQueued = 100 * 1024;
    const struct {
        const char* what;
        std::size_t queued, rate;
        bool abandoned;
        long long waited, at_most;
        std::size_t left;
        bool carrier;
    } cases[] = {
        {"a slow caller", kQueued, 10, false, 10000, 10300, 0, true},
        {"a slow caller, the door ending", kQueued, 10, true, 10000, 10300, 0, true},
        {"a dead caller", kQueued, 0, false, 60000, 60100, 0, false},
        {"more than 1 MiB, dead", 2 * 1024 * 1024, 0, false, 10000, 10100, 0, false},
        {"a still caller, the door ending", kQueued, 0, true, 3000, 3100, kQueued, true},
    };
    for (const Driver d : {Driver::kFossil, Driver::kDigi}) {
        for (const auto& c : cases) {
            SetUp();
            StuckLine& line = open(d);
            line.fill(c.queued);
            line.rate = c.rate;
            if (c.abandoned) output_wait_abandon();
            const long long start = g_now;
            com_drain();
            const long long waited = g_now - start;
            EXPECT_GE(waited, c.waited) << name(d) << ": " << c.what;
            EXPECT_LE(waited, c.at_most) << name(d) << ": " << c.what;
            EXPECT_EQ(line.queued(), c.left) << name(d) << ": " << c.what;
            EXPECT_EQ(line.carrier(), c.carrier) << name(d) << ": " << c.what;
            TearDown();
        }
    }
}

std::int16_t g_adjust_when_moving = -1;
void note_adjust() {
    g_adjust_when_moving = door_session.time_adjust;
}

// F7 and a plain key typed while the caller stands still: taken off the
// keyboard during the stall, acted on (F7) and put back (the plain key) only
// once the line takes output again.
TEST_F(OutputWaitTest, KeysOfAStallActOnceOutputMoves) {
    for (const Driver d : kDrivers) {
        SetUp();
        con_reset_for_tests();
        door_session = DoorSession{};
        output_wait_set_hook(door_output_stalled);
        StuckLine& line = open(d);
        line.fill(kFull);
        line.rate = 64;
        line.moves_at = g_now + 2000;
        line.on_first_move = note_adjust;
        g_adjust_when_moving = -1;
        con_feed_keys(std::string("x\0A", 3));  // x, then F7 (scan code 65)
        com_send('Z');
        EXPECT_EQ(g_adjust_when_moving, 0) << name(d);
        EXPECT_EQ(door_session.time_adjust, 5) << name(d);
        ASSERT_TRUE(con_key_pressed()) << name(d);
        EXPECT_EQ(con_read_key(), 'x') << name(d);
        EXPECT_FALSE(con_key_pressed()) << name(d);
        EXPECT_GT(line.written(), 0u) << name(d);
        TearDown();
    }
}

}  // namespace
