// The key decoder's states follow the shape of what terminals send:
// ESC [ params final, ESC O final, and the Linux console's ESC [ [ A-E.

#include "console/key_decoder.h"

#include <cstddef>

#include "console/cp437.h"

namespace {

void extended(std::uint8_t scan, std::string& out) {
    out.push_back('\0');
    out.push_back(static_cast<char>(scan));
}

// A terminal's key sequence and the PC scan code it stands for.
template <typename Code>
struct KeyMapping {
    Code code;
    std::uint8_t scan;
};

// Final letters shared by ESC [ and ESC O: cursor keys, Home, End, F1-F4.
constexpr KeyMapping<char> kLetterKeys[] = {
    {'A', kScanUp},     {'B', kScanDown},   {'C', kScanRight},    {'D', kScanLeft},
    {'H', kScanHome},   {'F', kScanEnd},    {'P', kScanF1},       {'Q', kScanF1 + 1},
    {'R', kScanF1 + 2}, {'S', kScanF1 + 3}, {'Z', kScanShiftTab},
};

// ESC [ n ~ as xterm and the VT220 number the editing and function keys.
constexpr KeyMapping<int> kTildeKeys[] = {
    {1, kScanHome},    {7, kScanHome},    {2, kScanIns},     {3, kScanDel},     {4, kScanEnd},
    {8, kScanEnd},     {5, kScanPgUp},    {6, kScanPgDn},    {11, kScanF1},     {12, kScanF1 + 1},
    {13, kScanF1 + 2}, {14, kScanF1 + 3}, {15, kScanF1 + 4}, {17, kScanF1 + 5}, {18, kScanF1 + 6},
    {19, kScanF1 + 7}, {20, kScanF1 + 8}, {21, kScanF10},    {23, kScanF11},    {24, kScanF12},
};

// The scan code a table gives for code, or 0 for a key the PC has not.
template <typename Code, std::size_t N>
constexpr std::uint8_t look_up(const KeyMapping<Code> (&table)[N], Code code) {
    for (const auto& entry : table)
        if (entry.code == code) return entry.scan;
    return 0;
}

std::uint8_t letter_key(std::uint8_t final_byte) {
    return look_up(kLetterKeys, static_cast<char>(final_byte));
}

std::uint8_t tilde_key(int n) {
    return look_up(kTildeKeys, n);
}

}  // namespace

void KeyDecoder::feed(std::uint8_t b, std::string& out) {
    switch (state_) {
        case State::kGround:
            ground(b, out);
            return;
        case State::kEsc:
            if (b == '[') {
                state_ = State::kCsi;
                param_ = 0;
                params_seen_ = 0;
                in_first_param_ = true;
            } else if (b == 'O') {
                state_ = State::kSs3;
            } else if (b == 0x1B) {
                out.push_back(0x1B);  // Esc pressed twice
            } else {
                out.push_back(0x1B);  // Esc, then a key of its own
                state_ = State::kGround;
                ground(b, out);
            }
            return;
        case State::kCsi:
            csi(b, out);
            return;
        case State::kSs3:
            state_ = State::kGround;
            if (const std::uint8_t scan = letter_key(b))
                extended(scan, out);
            else if (b == 'M')
                out.push_back(13);  // keypad Enter
            return;
        case State::kLinuxF:
            state_ = State::kGround;
            if (b >= 'A' && b <= 'E') extended(static_cast<std::uint8_t>(kScanF1 + b - 'A'), out);
            return;
        case State::kUtf8:
            utf8(b, out);
            return;
    }
}

void KeyDecoder::ground(std::uint8_t b, std::string& out) {
    const bool after_cr = last_cr_;
    last_cr_ = b == 13;
    if (b == 0x1B) {
        state_ = State::kEsc;
    } else if (b == 10) {
        if (!after_cr) out.push_back(13);  // LF is Enter too; CR LF is one Enter
    } else if (b == 0x7F || b == 8) {
        out.push_back(8);
    } else if (b == 0) {
        extended(kScanCtrl2, out);  // Ctrl+@ is an extended key on the PC, never a bare 0
    } else if (b >= 0xC2 && b <= 0xF4) {
        state_ = State::kUtf8;
        need_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        code_ = b & (b >= 0xF0 ? 0x07 : b >= 0xE0 ? 0x0F : 0x1F);
    } else if (b < 0x80) {
        out.push_back(static_cast<char>(b));
    }
    // Any other byte is a stray part of a UTF-8 character and is dropped.
}

void KeyDecoder::csi(std::uint8_t b, std::string& out) {
    if (b == '[' && params_seen_ == 0) {
        state_ = State::kLinuxF;
        return;
    }
    if ((b >= '0' && b <= '9') || b == ';') {
        if (b == ';')
            in_first_param_ = false;
        else if (in_first_param_ && param_ < 1000)
            param_ = param_ * 10 + (b - '0');
        ++params_seen_;
        return;
    }
    if (b >= 0x40 && b <= 0x7E) {
        state_ = State::kGround;
        csi_final(b, out);
        return;
    }
    if (b < 0x20) {  // a control byte breaks the sequence off and counts on its own
        state_ = State::kGround;
        ground(b, out);
    }
    // Intermediate bytes are skipped.
}

// Modifier parameters (ESC [ 1 ; 5 A) are dropped: the key is the same key.
void KeyDecoder::csi_final(std::uint8_t final_byte, std::string& out) {
    std::uint8_t scan = 0;
    if (final_byte == '~')
        scan = tilde_key(param_);
    else
        scan = letter_key(final_byte);
    if (scan) extended(scan, out);
}

void KeyDecoder::utf8(std::uint8_t b, std::string& out) {
    if ((b & 0xC0) != 0x80) {  // broken character: drop it, decode b afresh
        state_ = State::kGround;
        ground(b, out);
        return;
    }
    code_ = (code_ << 6) | (b & 0x3F);
    if (--need_ > 0) return;
    state_ = State::kGround;
    const int pc = cp437_from_code_point(code_);
    if (pc >= 0x80) out.push_back(static_cast<char>(pc));
}

void KeyDecoder::timeout(std::string& out) {
    if (state_ == State::kEsc) {
        out.push_back(0x1B);
    } else if (state_ == State::kCsi && params_seen_ == 0) {
        out.push_back(0x1B);  // Alt+[ as two keys
        out.push_back('[');
    } else if (state_ == State::kSs3) {
        out.push_back(0x1B);
        out.push_back('O');
    }
    state_ = State::kGround;
}
