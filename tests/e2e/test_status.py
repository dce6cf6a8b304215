"""The sysop's function keys and the status row, end to end: the door runs in
a pseudo-terminal (the sysop's screen) with a caller on a TCP socket, and
both screens are watched: F1 help line, F2 chat both ways, F7/F8, F10 eject,
the time limit, and the terminal restored after every ending.

The status row needs a door that keeps the status line on: the test-only
`status_door` (it reports every key it reads as "Key N remote|local").
speedprobe keeps the status line off; its tests here show that the keys act
and the row is never drawn."""

import os
import re
import socket
import time

import pyte
import pytest

from harness import KEYS, Session, program

EJECT = "The SYSOP has terminated the game and is returning you to the BBS!"
BANNER = " The SYSOP wants to chat with you.       [ESC] to exit."
HELP = " F1=Help Toggle \u2502 F2=Chat \u2502 F7=+5Min \u2502 F8=-5Min \u2502 F10=Eject \u2502"
PC = {"black": 0, "blue": 1, "green": 2, "cyan": 3, "red": 4, "magenta": 5, "brown": 6,
      "white": 7}


def find(name):
    try:
        return program(name)
    except FileNotFoundError:
        pytest.skip(f"{name} is not built")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def game_dir(path, time_left=60):
    """Control file with the status line on; DOOR.SYS for JOHN SMITH on COM1."""
    (path / "WIREKIN.CTL").write_bytes(b"BBSTYPE DOORSYS\r\nSTATUS ON\r\n")
    lines = ["x"] * 20
    lines[0], lines[4], lines[9], lines[14] = "COM1:", "38400", "JOHN SMITH", "100"
    lines[18], lines[19] = str(time_left), "GR"
    (path / "DOOR.SYS").write_bytes(("\r\n".join(lines) + "\r\n").encode())
    return path


class Caller:
    """The remote caller on a raw TCP line, with a screen of what it got."""

    def __init__(self, port, telnet=False):
        self.telnet = telnet
        self._pending = b""
        end = time.monotonic() + 10
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=1)
                break
            except OSError:
                if time.monotonic() > end:
                    raise
                time.sleep(0.05)
        self.sock.settimeout(0.02)
        self.raw = b""
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.Stream(self.screen)
        self.closed = False

    def pump(self):
        try:
            data = self.sock.recv(65536)
        except socket.timeout:
            return
        except OSError:
            data = b""
        if not data:
            self.closed = True
            return
        if self.telnet:
            data = self._strip_telnet(self._pending + data)
        self.raw += data
        self.stream.feed(data.decode("latin-1"))

    def _strip_telnet(self, buf):
        """Drops the door's option offers (left unanswered) and undoubles FFh."""
        out, i = bytearray(), 0
        while i < len(buf):
            if buf[i] != 0xFF:
                out.append(buf[i])
                i += 1
            elif i + 1 < len(buf) and buf[i + 1] == 0xFF:
                out.append(0xFF)
                i += 2
            elif i + 1 < len(buf) and buf[i + 1] < 251:
                i += 2
            elif i + 2 < len(buf):
                i += 3
            else:
                break
        self._pending = buf[i:]
        return bytes(out)

    def send(self, text):
        self.sock.sendall(text.encode("latin-1"))

    def row(self, y):
        return self.screen.display[y - 1].rstrip()

    def colour(self, x, y):
        c = self.screen.buffer[y - 1][x - 1]
        return PC.get(c.fg, 7) + (8 if c.bold else 0), PC.get(c.bg, 0)

    def close(self):
        self.sock.close()


class Door:
    """A door program in a pty with a caller on COM1, pumped together."""

    def __init__(self, argv, cwd, telnet=False):
        port = free_port()
        line = f"listen:127.0.0.1:{port}" + ("" if telnet else ",raw")
        self.s = Session(argv, cwd=cwd, env={"VESTRA_COM1": line})
        self.caller = Caller(port, telnet)

    def pump(self):
        self.caller.pump()
        self.s._pump(0.02)

    def until(self, done, what, timeout=10):
        end = time.monotonic() + timeout
        while not done():
            if time.monotonic() > end:
                raise AssertionError(f"timed out waiting for {what}\nsysop:\n{self.s.dump()}\n"
                                     "caller:\n" + "\n".join(self.caller.screen.display))
            self.pump()

    def key(self, name):
        self.s.send_key(name)

    def row(self, y):
        return self.s.screen_text(y)

    def finish(self, timeout=15):
        end = time.monotonic() + timeout
        while not re.search(rb"STTY_AFTER=[^\r\n]*\r?\n", self.s.raw):
            if time.monotonic() > end:
                raise AssertionError("the door did not end:\n" + self.s.dump())
            self.pump()
        for _ in range(5):
            self.caller.pump()
        return self.s.wait_exit()

    def close(self):
        self.caller.close()
        self.s.close()


@pytest.fixture
def door(tmp_path):
    doors = []

    def start(name="status_door", time_left=60, telnet=False):
        d = Door([find(name)], game_dir(tmp_path, time_left), telnet)
        doors.append(d)
        return d

    yield start
    for d in doors:
        d.close()


def status_door_ready(d):
    d.until(lambda: "Status door for JOHN SMITH" in "\n".join(d.s.screen.display), "start-up")
    d.until(lambda: d.row(25).startswith("JOHN SMITH"), "the status row")


CLOCK = re.compile(r"(\d+):(\d\d)$")


def clock(d):
    """Seconds left as the clock at column 74 shows them."""
    m = CLOCK.match(d.s.screen.display[24][73:].rstrip())
    return None if m is None else int(m.group(1)) * 60 + int(m.group(2))


def test_status_row_texts_colours_and_running_clock(door):
    d = door()
    status_door_ready(d)
    row = d.s.screen.display[24]
    assert row[0:10] == "JOHN SMITH"
    assert row[28:50] == "Computer Test - Node 1"
    assert row[27] == " " and row[50] == " "
    d.until(lambda: clock(d) is not None, "the clock")
    assert 59 * 60 <= clock(d) <= 60 * 60, row
    assert all(d.s.pc_attr(x, 25)[:2] == (7, 1) for x in (1, 10, 29, 50, 74, 80))
    first = clock(d)
    d.until(lambda: clock(d) is not None and clock(d) < first, "the clock to run", timeout=5)
    # The row is local only: the caller never sees the name or the clock.
    assert b"Computer Test - Node" not in d.caller.raw
    d.key("F7")
    d.until(lambda: clock(d) is not None and clock(d) > first + 4 * 60, "F7: five more minutes")
    d.key("F8")
    d.key("F8")
    d.until(lambda: clock(d) is not None and clock(d) < first - 4 * 60, "F8: five less")
    d.caller.send("q")
    assert d.finish() == 0
    assert d.s.stty_before == d.s.stty_after


def test_f1_toggles_between_help_line_and_status_row(door):
    d = door()
    status_door_ready(d)
    d.key("F1")
    d.until(lambda: d.row(25).startswith(HELP), "the help line")
    assert d.s.pc_attr(2, 25)[:2] == (7, 1)
    # Next to the help line the clock keeps running at column 74.
    d.until(lambda: clock(d) is not None, "the clock beside the help line")
    assert b"F1=Help" not in d.caller.raw
    d.key("F1")
    d.until(lambda: d.row(25).startswith("JOHN SMITH"), "the status row again")
    assert "Computer Test - Node 1" in d.row(25)
    d.key("F1")
    d.until(lambda: d.row(25).startswith(HELP), "the help line again")
    d.s.send("q")
    assert d.finish() == 0
    assert d.s.stty_before == d.s.stty_after


def test_f2_chat_both_ways_then_esc_returns_character_3(door):
    d = door()
    status_door_ready(d)
    d.key("F2")
    d.until(lambda: d.caller.row(19) == BANNER.rstrip() and d.row(19) == BANNER.rstrip(),
            "the chat banner on both screens")
    assert d.s.pc_attr(2, 19)[:2] == (0, 6)
    assert d.caller.colour(2, 19) == (0, 6)
    d.caller.send("hello")
    d.until(lambda: d.row(20) == "\u00bbhello" and d.caller.row(20) == "\u00afhello",
            "the caller's text on both screens")
    d.s.send("hi there")
    d.until(lambda: d.row(20) == "\u00bbhellohi there" and
            d.caller.row(20) == "\u00afhellohi there", "the sysop's text on both screens")
    for x in range(2, 7):
        assert d.s.pc_attr(x, 20)[:2] == (14, 0), "caller's text in yellow"
        assert d.caller.colour(x, 20) == (14, 0)
    for x in range(7, 15):
        assert d.s.pc_attr(x, 20)[:2] == (11, 0), "sysop's text in light cyan"
        assert d.caller.colour(x, 20) == (11, 0)
    # Enter from the caller: the next row starts with the prompt mark.
    d.caller.send("\r")
    d.until(lambda: d.row(21) == "\u00bb" and d.caller.row(21) == "\u00af", "a new chat line")
    # F2 inside the chat does nothing.
    d.key("F2")
    d.s.send("x")
    d.until(lambda: d.row(21) == "\u00bbx", "a key after the second F2")
    assert d.row(19) == BANNER.rstrip()
    d.key("Esc")
    # The ESC that ends the chat is echoed to both sides like every chat key;
    # the local ANSI interpreter takes it as the start of a sequence.
    d.until(lambda: "Key 3 local" in "\n".join(d.caller.screen.display),
            "character 3 after the chat")
    d.until(lambda: "ey 3 local" in "\n".join(d.s.screen.display), "the same line locally")
    d.until(lambda: all(d.caller.row(y) == "" or y == 24 for y in range(19, 24)),
            "the chat rows cleared on the caller's screen")
    d.caller.send("q")
    assert d.finish() == 0
    assert d.s.stty_before == d.s.stty_after


def test_chat_over_telnet_where_enter_arrives_as_cr_lf(door):
    d = door(telnet=True)
    status_door_ready(d)
    d.key("F2")
    d.until(lambda: d.caller.row(19) == BANNER.rstrip(), "the chat banner")
    d.caller.send("one\r\ntwo\r\x00")
    d.until(lambda: d.caller.row(22) == "\u00af" and d.row(22) == "\u00bb",
            "two Enters, the second reaching row 22")
    assert [d.caller.row(y) for y in (20, 21)] == ["\u00afone", "\u00aftwo"]
    assert [d.row(y) for y in (20, 21)] == ["\u00bbone", "\u00bbtwo"]
    d.key("Esc")
    d.until(lambda: "Key 3 local" in "\n".join(d.caller.screen.display), "the end of the chat")
    d.key("F10")
    assert d.finish() == 0
    assert EJECT.encode() in d.caller.raw
    assert d.s.stty_before == d.s.stty_after


def test_f10_ejects_the_caller(door):
    d = door()
    status_door_ready(d)
    d.key("F10")
    code = d.finish()
    assert code == 0
    assert EJECT.encode() in d.caller.raw
    assert any(EJECT in line for line in d.caller.screen.display)
    assert any(EJECT in line for line in d.s.screen.display)
    assert d.s.stty_before == d.s.stty_after


def test_f10_inside_chat_ejects_at_once(door):
    d = door()
    status_door_ready(d)
    d.key("F2")
    d.until(lambda: d.caller.row(19) == BANNER.rstrip(), "the chat banner")
    d.caller.send("bye")
    d.until(lambda: d.row(20).endswith("bye"), "the caller's text")
    d.key("F10")
    assert d.finish() == 0
    assert EJECT in d.caller.row(22)
    assert d.caller.colour(1, 22)[0] == 15
    assert d.s.stty_before == d.s.stty_after


def test_time_used_up_ends_the_door(door):
    d = door(time_left=0)
    code = d.finish()
    assert code == 0
    # The door's own line, then the one empty line of the time limit.
    assert d.caller.raw.endswith(b"Status door for JOHN SMITH\r\n\r\n"), d.caller.raw[-80:]
    assert d.s.stty_before == d.s.stty_after


def test_twelve_f8_presses_end_the_door(door):
    d = door()
    status_door_ready(d)
    for _ in range(12):
        d.key("F8")
    assert d.finish() == 0
    # The door's own line, then the one empty line of the time limit.
    assert d.caller.raw.endswith(b"Status door for JOHN SMITH\r\n\r\n"), d.caller.raw[-80:]
    assert d.s.stty_before == d.s.stty_after


def test_speedprobe_keys_act_but_the_row_is_never_drawn(door):
    d = door("speedprobe")
    d.until(lambda: b"THIS IS NOT A DOOR!" in d.caller.raw, "the menu")
    time.sleep(0.5)
    d.pump()
    assert d.row(25) == ""
    d.key("F1")
    d.until(lambda: d.row(25).startswith(HELP), "the help line")
    d.key("F1")
    time.sleep(0.5)
    d.pump()
    assert d.row(25).startswith(HELP), "no refresh replaces the help line"
    d.key("F10")
    assert d.finish() == 0
    assert EJECT.encode() in d.caller.raw
    assert d.s.stty_before == d.s.stty_after
