#pragma once
// The comm front end: the only comm interface the rest of the door kit sees.
// It remembers which driver serves the port and forwards every operation to
// it, adding its own rules (buffer sizes, output pacing on the kit's own UART
// driver, XFOSSIL, the BNU speed table).

#include <cstdint>

#include "common/counted_string.h"

enum class ComDriver : std::uint8_t { Internal, Fossil, Digi };

// Front-end state, one instance per program.
extern ComDriver com_driver;
extern std::uint8_t com_uart_port;
extern std::uint16_t com_rx_size;
extern std::uint16_t com_tx_size;
extern bool com_open_ok;
extern bool com_xfossil;
extern bool fossil_is_bnu;

void com_select_internal();
void com_select_fossil(CountedString<255>& identification);
void com_select_digi(CountedString<255>& identification);

struct ComPortTable {
    std::uint16_t address[4];
    std::uint8_t irq[4];
};
void com_get_port_table(ComPortTable& table);
void com_set_port_table(const ComPortTable& table);

// Forwarded to the current driver.
void com_open(std::uint8_t port);
void com_set_speed(std::int32_t speed);
void com_send(std::uint8_t byte);
std::uint8_t com_receive();
bool com_char_ready();
bool com_carrier();
void com_drain();
void com_close(std::uint8_t port);

// What a driver offers the front end. Each driver fills one table; tests put
// a recording table in place of a driver with com_set_driver_ops.
struct ComDriverOps {
    void (*open)(std::uint8_t port);  // sets com_open_ok
    void (*set_speed)(std::int32_t speed);
    void (*send)(std::uint8_t byte);
    std::uint8_t (*receive)();
    bool (*char_ready)();
    bool (*carrier)();
    void (*drain)();
    void (*close)(std::uint8_t port);
};
// Replaces the table of one driver (nullptr restores the real one).
void com_set_driver_ops(ComDriver driver, const ComDriverOps* ops);
