#include "doorkit/comm/com.h"

// Placeholder dispatch: the drivers register their tables as they arrive.

ComDriver com_driver = ComDriver::Internal;
std::uint8_t com_uart_port = 1;
std::uint16_t com_rx_size = 2048;
std::uint16_t com_tx_size = 2048;
bool com_open_ok = false;
bool com_xfossil = false;
bool fossil_is_bnu = false;

namespace {
const ComDriverOps* g_override[3] = {nullptr, nullptr, nullptr};

const ComDriverOps* current() { return g_override[static_cast<int>(com_driver)]; }
}  // namespace

void com_set_driver_ops(ComDriver driver, const ComDriverOps* ops) {
    g_override[static_cast<int>(driver)] = ops;
}

void com_select_internal() { com_driver = ComDriver::Internal; }
void com_select_fossil(CountedString<255>& identification) {
    com_driver = ComDriver::Fossil;
    identification = "";
}
void com_select_digi(CountedString<255>& identification) {
    com_driver = ComDriver::Digi;
    identification = "";
}
void com_get_port_table(ComPortTable& table) {
    table = {{0x3F8, 0x2F8, 0x3E8, 0x2E8}, {4, 3, 4, 3}};
}
void com_set_port_table(const ComPortTable&) {}

void com_open(std::uint8_t port) {
    com_open_ok = false;
    if (auto* d = current()) d->open(port);
}
void com_set_speed(std::int32_t speed) {
    if (auto* d = current()) d->set_speed(speed);
}
void com_send(std::uint8_t byte) {
    if (auto* d = current()) d->send(byte);
}
std::uint8_t com_receive() {
    auto* d = current();
    return d ? d->receive() : 0;
}
bool com_char_ready() {
    auto* d = current();
    return d ? d->char_ready() : false;
}
bool com_carrier() {
    auto* d = current();
    return d ? d->carrier() : false;
}
void com_drain() {
    if (auto* d = current()) d->drain();
}
void com_close(std::uint8_t port) {
    if (auto* d = current()) d->close(port);
}
