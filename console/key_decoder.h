#pragma once
// Turns the bytes a terminal sends for keys into PC keys: plain bytes as they
// are, F1-F10, cursor and editing keys as 0 followed by their scan code,
// Backspace as 8, Enter as 13, and UTF-8 characters as code page 437 bytes.
// A state machine, so a sequence split across reads decodes the same.

#include <cstdint>
#include <string>

#include "console/scan_codes.h"

class KeyDecoder {
  public:
    // Decodes one byte; finished keys are appended to out.
    void feed(std::uint8_t b, std::string& out);
    // True while the bytes so far could still grow into a longer sequence.
    bool pending() const { return state_ != State::kGround; }
    // No more bytes came in time: a lone ESC is the Esc key, a half
    // sequence is dropped.
    void timeout(std::string& out);

  private:
    enum class State { kGround, kEsc, kCsi, kSs3, kLinuxF, kUtf8 };

    void ground(std::uint8_t b, std::string& out);
    void csi(std::uint8_t b, std::string& out);
    void csi_final(std::uint8_t final_byte, std::string& out);
    void utf8(std::uint8_t b, std::string& out);

    State state_ = State::kGround;
    int param_ = 0;        // first numeric parameter of a CSI sequence
    int params_seen_ = 0;  // characters of the parameter part
    bool in_first_param_ = true;
    bool last_cr_ = false;
    char32_t code_ = 0;  // UTF-8 character being built
    int need_ = 0;       // continuation bytes still to come
};
