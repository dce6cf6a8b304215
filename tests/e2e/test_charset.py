"""The caller's character set: speedprobe on a listen: line with ,utf8,
,cp437 and ,detect, read by terminal emulators over the socket.

A UTF-8 caller must see the local screen's characters at the same cells; a
CP437 line must carry exactly the bytes it always did (a recording made
before the character sets existed); a ,detect line must find the caller's
terminal out by itself and never let the terminal's answer reach the door.
"""

import os
import shutil
import time

import pyte
import pytest

from test_remote import (
    MENU_END,
    RIP_QUERY,
    PtyDoor,
    TelnetCaller,
    TelnetClient,
    free_tcp_port,
    make_door_dir,
    to_the_download_screen,
    wait_listening,
)

HERE = os.path.dirname(__file__)
RECORDING = os.path.join(HERE, "recordings", "listen_menu_download.bin")
DISPLAY_DAT = os.path.join(HERE, "..", "..", "examples", "DISPLAY.DAT")

PROBE = b"\r\xc3\xa9\x1b[6n"
# The probe blanked again: the cells it used, or all it may have used.
PROBE_ERASE = {"utf8": b"\r \r", "cp437": b"\r  \r", "silent": b"\r        \r",
               "late": b"\r        \r"}
CLEAR_AND_HOME = b"\x1b[2J\x1b[H"
RIP_ANSWER = b"RIPSCRIP015400"

# Rows whose text a tab places: the local screen stops a tab at columns 8,
# 16, 24 (as the door kit always has), terminals at 9, 17, 25, so the text
# there sits one column apart on every kind of line.
TAB_ROWS = {"menu": {2}, "download": {21}}


class Caller(TelnetCaller):
    """A telnet caller that keeps the wire bytes with their arrival times."""

    def __init__(self, sock):
        super().__init__(sock)
        self.wire = b""
        self.arrivals = []  # (time, offset in data after the chunk)

    def _filter(self, chunk):
        self.wire += chunk
        data = super()._filter(chunk)
        self.arrivals.append((time.monotonic(), len(self.data) + len(data)))
        return data

    def arrival_of(self, needle):
        """When the chunk that completed the first `needle` arrived."""
        end = self.data.index(needle) + len(needle)
        return next(t for t, offset in self.arrivals if offset >= end)


def connect(caller_class, port, timeout=10, **kwargs):
    import socket

    end = time.time() + timeout
    while True:
        try:
            return caller_class(socket.create_connection(("127.0.0.1", port), timeout=1), **kwargs)
        except OSError:
            if time.time() > end:
                raise
            time.sleep(0.05)


def start(tmp_path, suffix, caller_class=Caller, **kwargs):
    shutil.copy(DISPLAY_DAT, tmp_path / "DISPLAY.DAT")
    port = free_tcp_port()
    door = PtyDoor(make_door_dir(tmp_path), {"VESTRA_COM1": f"listen:127.0.0.1:{port}{suffix}"})
    return door, connect(caller_class, port, **kwargs)




def settle(door, caller, quiet=0.3):
    """Reads both sides until neither has drawn anything for `quiet` seconds."""
    end = time.time() + quiet
    while time.time() < end:
        if door.pump(0.02) | caller.pump():
            end = time.time() + quiet


# ----------------------------------------------------------------------------
# ,utf8: what the caller's terminal shows


def assert_same_screen(local, remote, tab_rows):
    for row, (mine, theirs) in enumerate(zip(local.display, remote.display), start=1):
        if row in tab_rows:
            assert theirs.strip() == mine.strip(), f"row {row}"
        else:
            assert theirs == mine, f"row {row}:\nlocal  |{mine}|\ncaller |{theirs}|"


def test_utf8_caller_sees_the_local_screen(tmp_path, cleanup):
    door, caller = start(tmp_path, ",utf8")
    cleanup += [door, caller]
    remote = pyte.Screen(80, 25)
    stream = pyte.ByteStream(remote)  # a UTF-8 terminal

    assert caller.wait_for(MENU_END, door=door), caller.data
    assert door.wait_for("(0) Quit")
    settle(door, caller)
    stream.feed(caller.data)
    assert_same_screen(door.screen, remote, TAB_ROWS["menu"])

    caller.data = b""
    to_the_download_screen(door, caller)
    settle(door, caller)
    stream.feed(caller.data)
    assert "╔═══" in remote.display[1] and "░▒▓▒" in remote.display[5]
    assert "██████████" in remote.display[10]
    assert_same_screen(door.screen, remote, TAB_ROWS["download"])
    caller.send("n")
    assert caller.wait_for(MENU_END, door=door)
    caller.send("0")
    assert door.finish() == 0


# ----------------------------------------------------------------------------
# ,cp437 and no suffix: the bytes of before


@pytest.mark.parametrize("suffix", ["", ",cp437"], ids=["default", "cp437"])
def test_cp437_line_sends_the_recorded_bytes(tmp_path, cleanup, suffix):
    door, caller = start(tmp_path, suffix)
    cleanup += [door, caller]
    assert caller.wait_for(MENU_END, door=door), caller.data
    to_the_download_screen(door, caller)
    caller.send("n")
    time.sleep(0.3)
    caller.send("0")
    assert door.finish() == 0
    while not caller.closed:
        caller.pump()
    with open(RECORDING, "rb") as f:
        recorded = f.read()
    assert caller.wire == recorded


# ----------------------------------------------------------------------------
# ,detect against three kinds of terminal


class FakeTerminal(Caller):
    """A caller's terminal emulated by pyte: it answers the cursor position
    request as that terminal would (`kind` "utf8" or "cp437"), never
    ("silent"), or only after 1.5 s ("late"), and answers the RIP query as a
    RIP terminal does, so the door shows "Rip Detected" only when nothing
    came before that answer."""

    def __init__(self, sock, kind):
        super().__init__(sock)
        self.kind = kind
        self.screen = pyte.Screen(80, 25)
        self.screen.write_process_input = self._report
        if kind == "cp437":
            self.stream = pyte.Stream(self.screen)
        else:
            self.stream = pyte.ByteStream(self.screen)
        self.late_answer = None
        self.fed = 0

    def _report(self, text):
        if self.kind == "silent":
            return
        if self.kind == "late":
            self.late_answer = (time.monotonic() + 1.5, text.encode())
            return
        self.send(text.encode())

    def pump(self):
        got = super().pump()
        fresh = self.data[self.fed :]
        self.fed = len(self.data)
        if fresh:
            self.stream.feed(fresh.decode("cp437") if self.kind == "cp437" else fresh)
        if RIP_QUERY in fresh:
            self.send(RIP_ANSWER)
        if self.late_answer and time.monotonic() >= self.late_answer[0]:
            self.send(self.late_answer[1])
            self.late_answer = None
        return got


@pytest.mark.parametrize("kind", ["utf8", "cp437", "silent", "late"])
def test_detect_finds_the_terminal_and_hides_its_answer(tmp_path, cleanup, kind):
    door, caller = start(tmp_path, ",detect", FakeTerminal, kind=kind)
    cleanup += [door, caller]
    assert caller.wait_for(MENU_END, door=door), caller.data
    data = caller.data
    # The probe comes first, is erased again, and only then does the door
    # speak: the RIP query opens its session.
    assert data.startswith(PROBE), data[:40]
    assert data.index(PROBE_ERASE[kind]) == len(PROBE)
    assert data.index(RIP_QUERY) > len(PROBE + PROBE_ERASE[kind])
    # The answer never reached the door: the RIP answer after it was read
    # whole, and the menu came once, with no key from the report after it.
    assert door.wait_for("Rip Detected"), door.text()
    settle(door, caller, quiet=0.5)
    assert caller.data.count(MENU_END) == 1
    # A UTF-8 terminal gets its clears with the cursor home; the others get
    # the bytes of a CP437 line.
    if kind == "utf8":
        assert CLEAR_AND_HOME in caller.data
    else:
        assert CLEAR_AND_HOME not in caller.data and b"\x1b[2J" in caller.data
    if kind in ("silent", "late"):
        # At most 1 s waiting for an answer; the door's own start follows at once.
        waited = caller.arrival_of(RIP_QUERY) - caller.arrival_of(PROBE)
        assert waited < 2.5, waited
    caller.send("0")
    assert door.finish() == 0


@pytest.mark.skipif(not os.path.exists("/usr/bin/telnet"), reason="no telnet client")
def test_detect_through_debian_telnet_in_a_utf8_terminal(tmp_path, cleanup):
    """The probe's answer comes from the terminal the telnet client runs in,
    through the client: the line finds UTF-8 and the screens land in place."""
    shutil.copy(DISPLAY_DAT, tmp_path / "DISPLAY.DAT")
    port = free_tcp_port()
    door = PtyDoor(make_door_dir(tmp_path), {"VESTRA_COM1": f"listen:127.0.0.1:{port},detect"})
    cleanup.append(door)
    assert wait_listening(port)
    client = TelnetClient(port)
    cleanup.append(client)
    client.screen.write_process_input = lambda text: client.type(text)  # the terminal answers
    assert client.wait_for(b"(0) Quit"), client.raw
    assert CLEAR_AND_HOME in client.raw
    settle(door, client)
    assert client.text().splitlines()[19].startswith("  (0) Quit"), client.text()
    client.type("0")
    assert door.finish() == 0
