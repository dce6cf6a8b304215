"""Bursts from a TCP caller through the kit's own UART driver.

The serial hardware model hands the driver one byte per character time (at
115200 bps on a socket), as a UART does, so a door that keeps reading loses
nothing however much the caller sends at once, and a door that stops reading
loses only what its 2048-byte receive buffer cannot hold.
"""

import re
import threading

import pytest

from harness import KEYS
from test_remote import (
    CARRIER_TEXT,
    MENU_END,
    PtyDoor,
    TelnetCaller,
    free_tcp_port,
    make_door_dir,
)

SAVE_QUESTION = b"Do you want to save"
CHAT_BANNER = b"The SYSOP wants to chat with you."




def start_raw(tmp_path, cleanup):
    """speedprobe on a pty, its caller on a raw TCP line (no telnet framing,
    so every byte the caller sends reaches the UART as it is)."""
    port = free_tcp_port()
    door = PtyDoor(make_door_dir(tmp_path), {"VESTRA_COM1": f"listen:127.0.0.1:{port},raw"})
    caller = TelnetCaller.connect(port)
    caller.telnet = False
    cleanup += [door, caller]
    assert caller.wait_for(MENU_END, door=door), caller.data
    return door, caller


def test_twenty_thousand_blanks_then_quit(tmp_path, cleanup):
    door, caller = start_raw(tmp_path, cleanup)
    caller.send(b" " * 20000 + b"0")
    assert door.finish(timeout=60) == 0
    assert CARRIER_TEXT not in door.text()


def chat_text(data):
    """What the caller's screen shows of a chat, as a stream of words: colour
    and cursor sequences dropped, each backspace taking back one character
    (a word wrap erases the partial word so), line ends and the chat prompt
    mark (character 175) as blanks."""
    data = re.sub(rb"\x1b\[[0-9;]*[A-Za-z]", b"", data)
    out = bytearray()
    for b in data:
        if b == 8:
            if out:
                out.pop()
        elif b in (10, 13, 175):
            out.append(32)
        else:
            out.append(b)
    return out.decode("latin-1").split()


def test_paste_into_chat_echoes_every_word(tmp_path, cleanup):
    door, caller = start_raw(tmp_path, cleanup)
    door.type(KEYS["F2"])
    assert caller.wait_for(CHAT_BANNER, door=door), caller.data
    start = caller.data.index(CHAT_BANNER) + len(CHAT_BANNER)
    words = ["w%05d" % i for i in range(14700)]
    paste = " ".join(words).encode() + b" "
    assert len(paste) >= 100 * 1024
    caller.send(paste)
    last = words[-1].encode()
    assert caller.wait_for(last + b" ", timeout=120, door=door), caller.data[-300:]
    caller.send(b"\x1b")  # ESC ends the chat; the menu is drawn again
    assert caller.wait_for(MENU_END, door=door)
    echoed = chat_text(caller.data[start : caller.data.rindex(last) + len(last)])
    # Only the banner's closing words come before the first pasted word.
    echoed = echoed[echoed.index(words[0]) :]
    assert echoed == words
    caller.send("0")
    assert door.finish() == 0


@pytest.mark.parametrize("filler, saved", [(2047, True), (2048, False)])
def test_bytes_typed_during_a_download_fill_the_buffer_once(tmp_path, cleanup, filler, saved):
    """The download reads nothing from the caller: what arrives meanwhile
    waits in the 2048-byte receive buffer, and the byte after a full buffer
    is lost. The save question then takes the kept bytes in order: filler
    first (ignored), then the Y, if it was kept."""
    door, caller = start_raw(tmp_path, cleanup)
    caller.send("4")  # 9600 baud
    assert door.wait_for("How big of file")
    door.type("1000000\r")
    assert door.wait_for("what do you want to use")
    door.type("3\r")
    assert caller.wait_for(b"Press CTRL+BREAK", timeout=30, door=door), caller.data[-300:]
    caller.send(b"x" * filler + b"Y")
    assert caller.wait_for(SAVE_QUESTION, timeout=120, door=door)
    config = tmp_path / "CONFIG.FIL"
    question_at = caller.data.rindex(SAVE_QUESTION)
    if saved:
        # The Y answered: the menu drawn again after the question, not the
        # first menu, which the caller's data still holds.
        caller.data = caller.data[question_at:]
        assert caller.wait_for(MENU_END, timeout=30, door=door), caller.data[-300:]
        assert config.read_bytes() == b"3\r\n"
    else:
        # The Y was lost: after time enough to take the kept bytes the
        # question still waits; a later N answers it.
        caller.wait_for(b"\0not sent", timeout=2, door=door)
        assert caller.data.rfind(MENU_END) < question_at
        assert not config.exists()
        caller.data = b""
        caller.send("n")
        assert caller.wait_for(MENU_END, door=door)
        assert not config.exists()
    caller.send("0")
    assert door.finish() == 0


@pytest.mark.parametrize("ctl_lines", [(), ("FOSSIL",), ("DIGI",)], ids=["uart", "fossil", "digi"])
def test_hang_up_behind_a_long_paste_ends_the_door_at_once(tmp_path, cleanup, ctl_lines):
    """2 MiB of blanks (the menu ignores them without a word) would take the
    paced line about 180 s to deliver; the caller hangs up as soon as they
    are sent. A modem drops carrier at once whatever is in flight, so the
    door ends with the carrier text long before the backlog could play out."""
    port = free_tcp_port()
    door = PtyDoor(
        make_door_dir(tmp_path, ctl_lines), {"VESTRA_COM1": f"listen:127.0.0.1:{port},raw"}
    )
    caller = TelnetCaller.connect(port)
    caller.telnet = False
    cleanup += [door, caller]
    assert caller.wait_for(MENU_END, door=door), caller.data
    paste = b" " * (2 * 1024 * 1024)
    sender = threading.Thread(target=caller.send, args=(paste,))
    sender.start()
    while sender.is_alive():
        door.pump(0.05)
    caller.close()
    # A third of the time the paced backlog needs, and many times what the
    # door should take: the bound says "not played out", not how fast.
    assert door.finish(timeout=60) == 0
    assert CARRIER_TEXT in door.text() or CARRIER_TEXT.encode() in door.raw
