// The comm front end: the door's port calls routed to the selected driver
// (internal UART, FOSSIL or DigiDriver), which tests can replace.

#include <string>

#include "common/ascii.h"
#include "doorkit/comm/com.h"
#include "doorkit/comm/com_drivers.h"
#include "doorkit/comm/digi.h"
#include "doorkit/comm/fossil.h"
#include "doorkit/comm/uart.h"

// Routes each port operation through current(), which looks up the operations table afresh on
// every call, so a new selection or override takes effect at once. The globals here are shared
// with the drivers: the buffer sizes and com_xfossil are read when a port opens, so set them
// before com_open. Select a driver first, then open, and read com_open_ok for the result.
ComDriver com_driver = ComDriver::Internal;
std::uint8_t com_uart_port = 1;
std::uint16_t com_rx_size = 2048;
std::uint16_t com_tx_size = 2048;
bool com_open_ok = false;
bool com_xfossil = false;
bool fossil_is_bnu = false;

namespace {

// Indexed by the ComDriver value, so a new driver needs another slot.
const ComDriverOps* g_override[3] = {nullptr, nullptr, nullptr};

const ComDriverOps& current() {
    const auto index = static_cast<int>(com_driver);
    if (g_override[index] != nullptr) return *g_override[index];
    switch (com_driver) {
        case ComDriver::Fossil:
            return com_fossil_ops;
        case ComDriver::Digi:
            return com_digi_ops;
        case ComDriver::Internal:
            break;
    }
    return com_internal_ops;
}

}  // namespace

// Only the pointer is kept: the table must outlive its use.
void com_set_driver_ops(ComDriver driver, const ComDriverOps* ops) {
    g_override[static_cast<int>(driver)] = ops;
}

void com_select_internal() {
    com_driver = ComDriver::Internal;
}

// The identification is asked before the open, so it goes to FOSSIL port 0;
// BNU is recognised in any letter case.
void com_select_fossil(CountedString<255>& identification) {
    // The query bypasses any override. It must precede com_set_speed, which picks the BNU speed
    // call by fossil_is_bnu.
    com_driver = ComDriver::Fossil;
    FossilCounts counts;
    fossil_driver_info(counts, identification);
    if (ascii_upper(identification.view()).find("BNU") != std::string::npos) fossil_is_bnu = true;
}

void com_select_digi(CountedString<255>& identification) {
    com_driver = ComDriver::Digi;
    identification = digi_version_text();
}

void com_get_port_table(ComPortTable& table) {
    for (int i = 0; i < kUartPorts; ++i) {
        table.address[i] = uart_default_ports[i].base;
        table.irq[i] = uart_default_ports[i].irq;
    }
}

void com_set_port_table(const ComPortTable& table) {
    for (int i = 0; i < kUartPorts; ++i) {
        // Table entries count from 0 and UART ports from 1: entry 0 sets uart_ports[1].
        uart_ports[i + 1].base = table.address[i];
        uart_ports[i + 1].irq = table.irq[i];
    }
}

void com_open(std::uint8_t port) {
    // Cleared first, so an open that reports nothing counts as failed.
    com_open_ok = false;
    current().open(port);
}

void com_set_speed(std::int32_t speed) {
    current().set_speed(speed);
}
void com_send(std::uint8_t byte) {
    current().send(byte);
}
std::uint8_t com_receive() {
    // The DigiDriver table returns 0 when no byte is waiting, the same as a received zero, so ask
    // com_char_ready first.
    return current().receive();
}
bool com_char_ready() {
    return current().char_ready();
}
bool com_carrier() {
    return current().carrier();
}
void com_drain() {
    current().drain();
}
void com_close(std::uint8_t port) {
    current().close(port);
}
