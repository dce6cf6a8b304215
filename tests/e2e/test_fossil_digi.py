"""speedprobe over this system's FOSSIL and DigiDriver stand-ins.

WIREKIN.CTL names FOSSIL, XFOSSIL or DIGI; the caller is on a TCP line. The
start-up report shows the driver's identification in light green, the menu
reaches the caller, keys come back, and the caller hanging up ends the door.
"""

import time

import pytest

from harness import terminal_screen
from test_remote import (
    CARRIER_TEXT,
    IAC,
    SB,
    garbage,
    negotiation_storm,
    MENU_END,
    PtyDoor,
    TelnetCaller,
    expect_carrier_end,
    free_tcp_port,
    make_door_dir,
    walk_the_menu,
)

FOSSIL_IDENT = "Wirekin FOSSIL stand-in over Linux lines, revision 1"
DIGI_IDENT = "Stand-in Version[1] : 1"
FOSSIL_FAILED = (
    "Fossil was not initialized properly! You should change to INTERNAL",
    "communications routines.",
)
DIGI_FAILED = "DigiDriver was not initialized properly!"




def shown_in_light_green(door, text):
    """Whether text was drawn in light green: the local screen is replayed up
    to the moment the text was complete (the menu clears it later)."""
    end = door.raw.find(text.encode())
    if end < 0:
        return None
    screen, stream = terminal_screen()
    stream.feed(door.raw[: end + len(text)])
    for y, row in enumerate(screen.display):
        x = row.find(text)
        if x >= 0:
            cell = screen.buffer[y][x]
            return cell.fg in ("brightgreen", "92") or (cell.fg == "green" and cell.bold)
    return None


def start(tmp_path, keyword, port="COM1:"):
    tcp = free_tcp_port()
    door = PtyDoor(
        make_door_dir(tmp_path, [keyword], port=port),
        {"VESTRA_COM1": f"listen:127.0.0.1:{tcp}"},
    )
    return door, tcp


@pytest.mark.parametrize(
    "keyword, ident", [("FOSSIL", FOSSIL_IDENT), ("XFOSSIL", FOSSIL_IDENT), ("DIGI", DIGI_IDENT)]
)
def test_caller_session_over_the_driver(tmp_path, cleanup, keyword, ident):
    door, tcp = start(tmp_path, keyword)
    cleanup.append(door)
    caller = TelnetCaller.connect(tcp)
    cleanup.append(caller)
    walk_the_menu(door, caller)
    # A key from the caller that is not a menu key redraws the menu.
    caller.data = b""
    caller.send("x")
    assert caller.wait_for(MENU_END, door=door), caller.data
    assert shown_in_light_green(door, ident), door.raw[-3000:]
    caller.close()
    expect_carrier_end(door)


@pytest.mark.parametrize("keyword", ["FOSSIL", "DIGI"])
def test_quit_from_the_caller_over_the_driver(tmp_path, cleanup, keyword):
    door, tcp = start(tmp_path, keyword)
    cleanup.append(door)
    caller = TelnetCaller.connect(tcp)
    cleanup.append(caller)
    assert caller.wait_for(MENU_END, door=door)
    caller.send("0")
    assert door.finish() == 0
    assert CARRIER_TEXT not in door.text()
    assert door.terminal_restored()


def test_failed_fossil_initialise_ends_start_up(tmp_path, cleanup):
    # FOSSIL port 8 (COM9) is not one the stand-in serves: no signature.
    door, _ = start(tmp_path, "FOSSIL", port="COM9:")
    cleanup.append(door)
    assert door.finish() == 0, door.text()
    screen = door.text()
    for line in FOSSIL_FAILED:
        assert line in screen, screen
    assert door.terminal_restored()


def test_fossil_line_that_cannot_be_opened_fails_the_initialise(tmp_path, cleanup):
    closed = free_tcp_port()
    door = PtyDoor(
        make_door_dir(tmp_path, ["FOSSIL"]),
        {"VESTRA_COM1": f"connect:127.0.0.1:{closed}"},
    )
    cleanup.append(door)
    assert door.finish() == 0, door.text()
    assert FOSSIL_FAILED[0] in door.text()
    assert b"VESTRA_COM1" in door.raw  # the line's own message names the variable


def test_refused_digi_open_ends_start_up(tmp_path, cleanup):
    door, _ = start(tmp_path, "DIGI", port="COM9:")
    cleanup.append(door)
    assert door.finish() == 0, door.text()
    assert DIGI_FAILED in door.text()
    assert door.terminal_restored()


def test_xfossil_open_never_fails_and_a_dead_port_is_carrier_loss(tmp_path, cleanup):
    # The BBS is trusted to have the driver ready: the open asks nothing, and
    # a port without a line shows only as no carrier.
    door, _ = start(tmp_path, "XFOSSIL", port="COM9:")
    cleanup.append(door)
    code = door.finish()
    assert code == 0, door.text()
    assert FOSSIL_FAILED[0] not in door.text()
    assert CARRIER_TEXT in door.text()


@pytest.mark.parametrize("keyword", ["FOSSIL", "XFOSSIL", "DIGI"])
@pytest.mark.parametrize(
    "payload",
    [negotiation_storm(), garbage(), bytes([IAC]), bytes([IAC, SB, 24]) + b"y" * 3000],
    ids=["negotiation-storm", "garbage", "cut-iac", "open-subnegotiation"],
)
def test_hostile_input_over_the_driver(tmp_path, cleanup, keyword, payload):
    door, tcp = start(tmp_path, keyword)
    cleanup.append(door)
    caller = TelnetCaller.connect(tcp)
    cleanup.append(caller)
    assert caller.wait_for(MENU_END, door=door)
    caller.send(payload)
    time.sleep(0.3)
    caller.close()
    expect_carrier_end(door)
