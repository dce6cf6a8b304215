// The operations table of each comm driver.

#include "doorkit/comm/com_drivers.h"

#include "doorkit/comm/digi.h"
#include "doorkit/comm/fossil.h"
#include "doorkit/comm/uart.h"
#include "lines/output_wait.h"
#include "pc/port_io.h"

namespace {

// The kit's own driver -------------------------------------------------------

void internal_open(std::uint8_t port) {
    com_uart_port = port;
    uart_close_all();
    com_open_ok = uart_open(port, com_rx_size, com_tx_size);
}

void internal_set_speed(std::int32_t speed) {
    uart_set_line(com_uart_port, speed, 8, 'N', 1);
}

// Output is paced by the UART itself: a byte is queued only once CTS is up
// and the holding register is empty; a carrier lost meanwhile drops it, and
// so does the end of waiting for this caller. The wait lets the lines flush,
// or a full socket would never raise CTS again.
void internal_send(std::uint8_t byte) {
    OutputWait wait;
    while (uart_cts_low(com_uart_port) || uart_thr_busy(com_uart_port)) {
        if (!com_carrier() || !wait.pass()) return;
        hw_idle();
    }
    uart_write_char_wait(com_uart_port, byte);
}

std::uint8_t internal_receive() {
    return uart_read_char(com_uart_port);
}
bool internal_char_ready() {
    return uart_rx_ready(com_uart_port);
}
bool internal_carrier() {
    return uart_carrier(com_uart_port);
}
void internal_drain() {
    uart_drain(com_uart_port);
}
void internal_close(std::uint8_t port) {
    uart_close(port);
}

// FOSSIL ---------------------------------------------------------------------

// With XFOSSIL the BBS keeps the driver initialised: the door only purges.
void fossil_open(std::uint8_t port) {
    fossil_port = static_cast<std::uint16_t>(port - 1);
    if (com_xfossil) {
        fossil_purge_output();
        fossil_purge_input();
        com_open_ok = true;
        return;
    }
    fossil_deinit();
    com_open_ok = fossil_init();
}

void fossil_speed(std::int32_t speed) {
    if (com_xfossil) return;
    if (fossil_is_bnu) {
        fossil_set_speed_bnu(speed);
    } else {
        fossil_set_speed(speed);
    }
}

std::uint8_t fossil_take() {
    std::uint8_t byte = 0;
    fossil_receive(byte);
    return byte;
}

// The BBS's driver stays initialised after an XFOSSIL run.
void fossil_close(std::uint8_t) {
    if (!com_xfossil) fossil_deinit();
}

// DigiDriver -----------------------------------------------------------------

void digi_open_port(std::uint8_t port) {
    digi_port = static_cast<std::uint16_t>(port - 1);
    com_open_ok = digi_open();
}

void digi_speed(std::int32_t) {
    digi_set_speed();
}

// The first byte after the open waits for a status that shows the
// transmitter empty; a carrier lost meanwhile drops the byte, and so does a
// status wait that gave up on the caller (the stand-in's status waits while
// the line is full).
void digi_send_paced(std::uint8_t byte) {
    while (!digi_tx_ready) {
        if (!digi_carrier()) return;
        if (!digi_tx_ready && output_wait_refused()) return;
    }
    digi_send(byte);
}

std::uint8_t digi_take() {
    std::uint8_t byte = 0;
    digi_receive(byte);
    return byte;
}

void digi_close(std::uint8_t) {}

}  // namespace

const ComDriverOps com_internal_ops{internal_open,    internal_set_speed,  internal_send,
                                    internal_receive, internal_char_ready, internal_carrier,
                                    internal_drain,   internal_close};

const ComDriverOps com_fossil_ops{fossil_open,         fossil_speed,      fossil_send,
                                  fossil_take,         fossil_char_ready, fossil_carrier,
                                  fossil_flush_output, fossil_close};

const ComDriverOps com_digi_ops{digi_open_port,  digi_speed,   digi_send_paced, digi_take,
                                digi_char_ready, digi_carrier, digi_drain,      digi_close};
