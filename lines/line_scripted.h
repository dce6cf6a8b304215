#pragma once
// ScriptedLine, the test line: scripted input, recorded output and a settable
// carrier.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lines/line.h"

// A line for tests: the test pushes the caller's bytes and sets the carrier,
// and reads back what the program wrote. It has no descriptor.
class ScriptedLine : public Line {
  public:
    void push_input(std::string_view bytes) { input_.append(bytes); }
    void set_carrier(bool on) { carrier_ = on; }
    void set_cts(bool on) { cts_ = on; }
    // Everything written so far (flushed or not), and then forgotten.
    std::string take_output();
    const std::string& output() const { return output_; }
    std::size_t flush_count() const { return flushes_; }
    bool closed() const { return closed_; }
    std::int32_t speed() const { return speed_; }
    int data_bits() const { return data_bits_; }
    char parity() const { return parity_; }
    int stop_bits() const { return stop_bits_; }

    std::size_t read(std::uint8_t* buf, std::size_t n) override;
    bool has_buffered_input() const override { return !input_.empty(); }
    void poll_input() override {}
    void write(const std::uint8_t* buf, std::size_t n) override;
    void flush() override { ++flushes_; }
    bool clear_to_send() const override { return cts_; }
    bool carrier() override { return carrier_ && !closed_; }
    void hang_up() override { carrier_ = false; }
    int poll_fd() const override { return -1; }
    void set_speed(std::int32_t bps, int data_bits, char parity, int stop_bits) override;
    void close() override { closed_ = true; }

  private:
    std::string input_;
    std::string output_;
    bool carrier_ = true;
    bool cts_ = true;
    bool closed_ = false;
    std::size_t flushes_ = 0;
    std::int32_t speed_ = 0;
    int data_bits_ = 0;
    char parity_ = 0;
    int stop_bits_ = 0;
};
