"""A caller who stays connected but never reads does not freeze the door.

The door runs in a pseudo-terminal (the sysop's screen, harness.Session) with
a caller on a TCP line who connects, asks for a long screen and then reads
nothing while a 16 MiB DISPLAY.DAT section goes out. Once the door's output
stands still: F10 and Break on the local keyboard and SIGTERM each end it
within 5 s; other keys wait until the caller reads again and then act; the
status row keeps its clock and time limit; and with nobody acting, the stall
rule (one output wait without progress for 60 s) ends it as carrier loss.
Every case runs with each driver (the kit's UART driver, the FOSSIL and the
DigiDriver stand-ins), the three side by side.

The last test is SLOW (about 65 s): it waits for the stall rule itself.
"""

import re
import signal
import socket
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

from harness import Session, program
from test_remote import CARRIER_TEXT, free_tcp_port, make_door_dir

EJECT_TEXT = "The SYSOP has terminated the game and is returning you to the BBS!"
DISPLAY_BYTES = 16 * 1024 * 1024
DRIVERS = {"uart": None, "fossil": "FOSSIL", "digi": "DIGI"}


def write_display(path):
    """DISPLAY.DAT with one section D of DISPLAY_BYTES, every line different
    so that the local screen keeps changing while output moves."""
    lines = []
    size = n = 0
    while size < DISPLAY_BYTES:
        lines.append(b"D%07d " % n + b"." * 70 + b"\r\n")
        size += len(lines[-1])
        n += 1
    (path / "DISPLAY.DAT").write_bytes(b"".join(lines))


class Door:
    """A door for one driver in a pty, with a caller on a listen line whose
    receive buffer is kept small, so the door's output stands still after a
    few hundred KiB the caller does not read."""

    def __init__(self, path, driver, name="speedprobe", time_left=60):
        path.mkdir()
        keyword = DRIVERS[driver]
        make_door_dir(path, [keyword] if keyword else [])
        if time_left != 60:
            doorsys = (path / "DOOR.SYS").read_bytes().split(b"\r\n")
            doorsys[18] = str(time_left).encode()
            (path / "DOOR.SYS").write_bytes(b"\r\n".join(doorsys))
        write_display(path)
        tcp = free_tcp_port()
        self.started = time.monotonic()
        self.s = Session([program(name)], cwd=str(path),
                         env={"VESTRA_COM1": f"listen:127.0.0.1:{tcp}"})
        self.caller = self._connect(tcp)
        self.stalled_at = None

    @staticmethod
    def _connect(port, timeout=10):
        end = time.monotonic() + timeout
        while True:
            sock = socket.socket()
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            try:
                sock.connect(("127.0.0.1", port))
                return sock
            except OSError:
                sock.close()
                if time.monotonic() > end:
                    raise
                time.sleep(0.05)

    def download_screen(self):
        """speedprobe: the caller picks a speed, the sysop answers the two
        prompts; the download screen starts with DISPLAY.DAT."""
        self.s.wait_for_text("(0) Quit", timeout=20)
        self.caller.sendall(b"9")  # after the RIP probe, which would take it
        self.s.wait_for_text("How big of file", timeout=20)
        self.s.send("20\r")
        self.s.wait_for_text("what do you want to use", timeout=20)
        self.s.send("1\r")

    def wait_still(self, still=1.5, timeout=60):
        """Waits until the display has started and rows 1-24 of the local
        screen have not changed for `still` seconds: the output stands still
        (the status row may keep its clock running)."""
        self.s.wait_for_text("." * 70, timeout=20)
        end = time.monotonic() + timeout
        last, since = None, time.monotonic()
        while True:
            self.s.settle(quiet=0.1, timeout=0.2)
            rows, now = self.s.screen.display[:24], time.monotonic()
            if rows != last:
                last, since = rows, now
            elif now - since >= still:
                self.stalled_at = since
                return
            assert now < end, "the output never stood still:\n" + self.s.dump()
            assert self.s.child.isalive(), self.s.dump()

    def wait_moving(self, timeout=95):
        """Waits until rows 1-24 of the local screen change again after
        wait_still; gives the seconds the output stood still."""
        still = self.s.screen.display[:24]
        end = time.monotonic() + timeout
        while self.s.screen.display[:24] == still:
            assert time.monotonic() < end, "the output never moved again"
            self.s.settle(quiet=0.05, timeout=0.1)
        return time.monotonic() - self.stalled_at

    def read_until(self, needle, timeout=60):
        """The caller reads again, until needle has come."""
        got = b""
        self.caller.settimeout(0.05)
        end = time.monotonic() + timeout
        while needle not in got[-4096:]:
            assert time.monotonic() < end, got[-200:]
            try:
                chunk = self.caller.recv(1 << 20)
            except socket.timeout:
                chunk = b""
            got = got[-8192:] + chunk
            self.s.settle(quiet=0, timeout=0.01)

    def end(self, timeout):
        """Exit code and the seconds to the end; the terminal must be back."""
        start = time.monotonic()
        code = self.s.wait_exit(timeout=timeout + 30)
        assert self.s.stty_before == self.s.stty_after
        return code, time.monotonic() - start

    def close(self):
        self.s.close()
        self.caller.close()


def side_by_side(tmp_path, cases):
    """Runs every case at once, each with a door of its own: cases maps a
    name to (driver, door arguments, case(door)); gives the results by name."""

    def run(name):
        driver, door_args, case = cases[name]
        door = None
        try:
            door = Door(tmp_path / name, driver, **door_args)
            return case(door)
        finally:
            if door:
                door.close()

    with ThreadPoolExecutor(len(cases)) as pool:
        return dict(zip(cases, pool.map(run, cases)))


def each_driver(tmp_path, case, **door_args):
    """case(door) with a door for each of the three drivers, side by side."""
    return side_by_side(tmp_path, {d: (d, door_args, case) for d in DRIVERS})


# How the sysop ends the door: the act, the exit code, a text on the local screen.
ENDINGS = {
    "F10": (lambda door: door.s.send_key("F10"), 0, EJECT_TEXT),
    "Break": (lambda door: door.s.send_key("Ctrl+C"), 255, "^C"),
    "SIGTERM": (lambda door: door.s.kill(signal.SIGTERM), 128 + signal.SIGTERM, None),
}


@pytest.mark.parametrize("ending", list(ENDINGS))
def test_the_sysop_ends_a_stalled_door_at_once(tmp_path, ending):
    act, want_code, want_text = ENDINGS[ending]

    def case(door):
        door.download_screen()
        door.wait_still()
        act(door)
        code, seconds = door.end(5)
        return code, seconds, door.s.dump()

    for driver, (code, seconds, screen) in each_driver(tmp_path, case).items():
        assert code == want_code, (driver, screen)
        assert seconds < 5, (driver, seconds)
        assert want_text is None or want_text in screen, (driver, screen)
        assert CARRIER_TEXT not in screen, (driver, screen)


def minutes_shown(session):
    """The minutes of the status row's clock (columns 74-79 of row 25)."""
    m = re.match(r"\s*(\d+):\d\d", session.screen_text(25)[73:79])
    return int(m.group(1)) if m else None


def wait_status_ticks(session, ticks, timeout=20):
    """Waits until the status row has changed `ticks` times."""
    row, end = session.screen_text(25), time.monotonic() + timeout
    while ticks > 0:
        assert time.monotonic() < end, "the status row stood still:\n" + session.dump()
        session.settle(quiet=0.05, timeout=0.1)
        if session.screen_text(25) != row:
            row, ticks = session.screen_text(25), ticks - 1


def test_keys_of_a_stall_act_once_the_caller_reads_again(tmp_path):
    """status_door keeps the status row on: its clock runs on while the
    output stands still; F7 and a plain key typed then act once the caller
    reads again (the key after the display is over)."""

    def case(door):
        door.s.wait_for_text("Status door for", timeout=20)
        door.caller.sendall(b"d")
        door.wait_still()
        clock = door.s.screen_text(25)
        door.s.settle(quiet=1.5, timeout=3)  # the row is refreshed during the stall
        running = door.s.screen_text(25) != clock
        before = minutes_shown(door.s)
        door.s.send("x")
        door.s.send_key("F7")
        # The stall hook takes the keys, then refreshes the row: two ticks of
        # its clock after the keys were typed, it has taken them (a busy
        # machine can hold the door back for longer than any fixed pause).
        wait_status_ticks(door.s, 2)
        door.read_until(b"Key 120 local")
        # The clock is redrawn when its seconds change, so the five minutes
        # show within a second.
        end = time.monotonic() + 3
        while (minutes_shown(door.s) or 0) < before + 4 and time.monotonic() < end:
            door.s.settle(quiet=0.1, timeout=0.2)
        after = minutes_shown(door.s)
        door.caller.sendall(b"q")
        code, _ = door.end(10)
        return running, before, after, code

    results = each_driver(tmp_path, case, name="status_door")
    for driver, (running, before, after, code) in results.items():
        assert running, driver
        assert before is not None and after is not None and after >= before + 4, (driver, before,
                                                                                   after)
        assert code == 0, driver


def test_slow_a_dead_caller_ends_as_carrier_loss_and_the_time_limit_still_counts(tmp_path):
    """SLOW (about 65 s). Nobody acts: the stall rule ends speedprobe's
    caller as carrier loss 60 s after its output stood still, with each
    driver (the local screen moves again then: the rest of the display is
    drawn locally before the carrier test of the next text ends the door).
    And status_door with one minute left, stalled 20 s after its start, ends
    by its time limit a minute after the start, before the stall rule would."""

    def dead_caller(door):
        door.download_screen()
        door.wait_still()
        seconds = door.wait_moving()
        code, _ = door.end(60)
        return code, seconds, CARRIER_TEXT in door.s.dump()

    def time_limit(door):
        door.s.wait_for_text("Status door for", timeout=20)
        time.sleep(max(0.0, door.started + 20 - time.monotonic()))
        door.caller.sendall(b"d")
        door.wait_still()
        code, _ = door.end(60)
        return code, CARRIER_TEXT in door.s.dump()

    cases = {d: (d, {}, dead_caller) for d in DRIVERS}
    cases["limit"] = ("uart", {"name": "status_door", "time_left": 1}, time_limit)
    results = side_by_side(tmp_path, cases)
    for driver in DRIVERS:
        code, seconds, carrier_text = results[driver]
        assert code == 0 and carrier_text, driver
        assert 55 < seconds < 65, (driver, seconds)
    code, carrier_text = results["limit"]
    assert code == 0 and not carrier_text
