// ScriptedLine, the test line: scripted input, recorded output and a settable
// carrier.

#include "lines/line_scripted.h"

// Both directions of the line live in memory strings: reads consume pushed input from the front,
// writes append to a record the test takes and empties.
std::string ScriptedLine::take_output() {
    std::string out;
    out.swap(output_);
    return out;
}

std::size_t ScriptedLine::read(std::uint8_t* buf, std::size_t n) {
    std::size_t k = 0;
    while (k < n && k < input_.size()) {
        buf[k] = static_cast<std::uint8_t>(input_[k]);
        ++k;
    }
    // With "abc" pushed and n = 2, "ab" is given and "c" stays for the next read.
    input_.erase(0, k);
    return k;
}

void ScriptedLine::write(const std::uint8_t* buf, std::size_t n) {
    // Output after close() is dropped, but a lost carrier alone does not stop the recording.
    if (closed_) return;
    output_.append(reinterpret_cast<const char*>(buf), n);
}

void ScriptedLine::set_speed(std::int32_t bps, int data_bits, char parity, int stop_bits) {
    speed_ = bps;
    data_bits_ = data_bits;
    parity_ = parity;
    stop_bits_ = stop_bits;
}
