"""speedprobe as a door for a remote caller over every kind of line.

The door runs in a pseudo-terminal (the sysop's screen); the caller is a
telnet-aware client on a TCP socket, a socket handed over as a BBS does, the
door's standard input and output, or the other side of a pty device.
"""

import fcntl
import os
import pty
import random
import select
import signal
import socket
import struct
import subprocess
import termios
import time

import pytest

from harness import terminal_screen
from telnet_framing import DO, DONT, IAC, SB, SE, WILL, WONT, split_telnet

BIN = os.environ.get("WIREKIN_BIN", os.path.join(os.path.dirname(__file__), "../../build/bin"))
SPEEDPROBE = os.path.join(BIN, "speedprobe")

CARRIER_TEXT = "Carrier Dropped, returning to BBS."
MENU_TITLE = b"THIS IS NOT A DOOR!"
MENU_END = b"  (0) Quit"
RIP_QUERY = b"\x1b[!"


# ----------------------------------------------------------------------------
# The game directory


def make_door_dir(path, ctl_lines=(), port="COM1:", baud=38400, graphics="GR"):
    """A game directory whose control file reads DOOR.SYS for a caller on port."""
    ctl = ["BBSTYPE DOORSYS", "STATUS ON", *ctl_lines]
    (path / "WIREKIN.CTL").write_bytes(("\r\n".join(ctl) + "\r\n").encode())
    lines = ["x"] * 20
    lines[0] = port
    lines[4] = str(baud)
    lines[9] = "JOHN CALLER"
    lines[14] = "100"
    lines[18] = "60"
    lines[19] = graphics
    (path / "DOOR.SYS").write_bytes(("\r\n".join(lines) + "\r\n").encode())
    return path


def free_tcp_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# ----------------------------------------------------------------------------
# The sysop's side: the door in a pseudo-terminal


class PtyDoor:
    """speedprobe on a pseudo-terminal of 80x25, with a pyte screen of it.

    The program runs under a shell that afterwards prints its exit code and
    the terminal's modes, so a test sees whether the door restored them.
    """

    def __init__(self, cwd, env_extra, fd3=None):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM="xterm-256color")
        env.pop("WIREKIN_CONSOLE", None)
        env.update(env_extra)
        script = '"$0"; echo "EXIT=$?"; stty -a'

        def child_setup():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            if fd3 is not None and fd3 != 3:
                os.dup2(fd3, 3)

        self.proc = subprocess.Popen(
            ["/bin/sh", "-c", script, SPEEDPROBE],
            cwd=str(cwd),
            env=env,
            stdin=slave,
            stdout=slave,
            stderr=slave,
            pass_fds=() if fd3 is None else (fd3, 3),
            start_new_session=True,
            preexec_fn=child_setup,
        )
        os.close(slave)
        self.raw = b""
        self.screen, self.stream = terminal_screen()

    def pump(self, timeout=0.05):
        """Reads what the door drew in the next moment."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return False
        if not data:
            return False
        self.raw += data
        self.stream.feed(data)
        return True

    def wait_for(self, text, timeout=10):
        end = time.time() + timeout
        needle = text.encode() if isinstance(text, str) else text
        while time.time() < end:
            if needle in self.raw:
                return True
            self.pump(0.05)
        return needle in self.raw

    def type(self, keys):
        os.write(self.master, keys.encode() if isinstance(keys, str) else keys)

    def finish(self, timeout=20):
        """Waits for the shell to end; gives the door's exit code."""
        end = time.time() + timeout
        while self.proc.poll() is None:
            if time.time() > end:
                self.kill()
                pytest.fail("the door did not end:\n" + self.text())
            self.pump(0.05)
        while self.pump(0.05):
            pass
        marker = self.raw.rfind(b"EXIT=")
        assert marker >= 0, "no exit code reported:\n" + self.text()
        return int(self.raw[marker + 5 :].split()[0])

    def terminal_restored(self):
        """stty after the door shows line editing and echo back on."""
        modes = self.raw[self.raw.rfind(b"EXIT=") :].decode("latin-1")
        words = modes.replace(";", " ").split()
        return "icanon" in words and "echo" in words and "icrnl" in words

    def text(self):
        return "\n".join(self.screen.display)

    def kill(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()

    def close(self):
        if self.proc.poll() is None:
            self.kill()
        os.close(self.master)


# ----------------------------------------------------------------------------
# The caller's side


class TelnetCaller:
    """A caller on a socket: strips telnet commands from what it receives and
    agrees to binary, echo and suppress-go-ahead, as a telnet client does."""

    def __init__(self, sock, telnet=True):
        self.sock = sock
        self.sock.settimeout(0.05)
        self.telnet = telnet
        self.data = b""
        self.commands = []
        self._pending = b""
        self.closed = False

    @classmethod
    def connect(cls, port, timeout=10):
        end = time.time() + timeout
        while True:
            try:
                return cls(socket.create_connection(("127.0.0.1", port), timeout=1))
            except OSError:
                if time.time() > end:
                    raise
                time.sleep(0.05)

    def _answer(self, verb, option):
        if verb == DO:
            reply = WILL if option in (0, 3) else WONT
        elif verb == WILL:
            reply = DO if option in (0, 1, 3) else DONT
        else:
            return
        self.send(bytes([IAC, reply, option]))

    def _filter(self, chunk):
        data, commands, self._pending = split_telnet(self._pending + chunk)
        for verb, option in commands:
            self.commands.append((verb, option))
            self._answer(verb, option)
        return data

    def pump(self):
        try:
            chunk = self.sock.recv(65536)
        except socket.timeout:
            return False
        except OSError:
            self.closed = True
            return False
        if not chunk:
            self.closed = True
            return False
        self.data += self._filter(chunk) if self.telnet else chunk
        return True

    def wait_for(self, needle, timeout=10, door=None):
        end = time.time() + timeout
        while time.time() < end:
            if needle in self.data:
                return True
            self.pump()
            if door is not None:
                door.pump(0)
            if self.closed:
                break
        return needle in self.data

    def send(self, data):
        try:
            self.sock.sendall(data.encode() if isinstance(data, str) else data)
        except OSError:
            self.closed = True

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


class FileCaller(TelnetCaller):
    """A caller on a descriptor that carries no telnet (a pty, a pipe)."""

    def __init__(self, read_fd, write_fd=None, pty_master=False):
        self.pty_master = pty_master
        self.read_fd = read_fd
        self.write_fd = read_fd if write_fd is None else write_fd
        self.telnet = False
        self.data = b""
        self.commands = []
        self._pending = b""
        self.closed = False

    def pump(self):
        ready, _, _ = select.select([self.read_fd], [], [], 0.05)
        if not ready:
            return False
        try:
            chunk = os.read(self.read_fd, 65536)
        except OSError:
            # A pty master reads EIO while no one has the other side open.
            if self.pty_master:
                time.sleep(0.02)
                return False
            chunk = b""
        if not chunk:
            self.closed = True
            return False
        self.data += chunk
        return True

    def send(self, data):
        try:
            os.write(self.write_fd, data.encode() if isinstance(data, str) else data)
        except OSError:
            self.closed = True

    def close(self):
        for fd in {self.read_fd, self.write_fd}:
            try:
                os.close(fd)
            except OSError:
                pass


# ----------------------------------------------------------------------------
# Ways to put a caller on COM1


def start_listen(tmp_path, ctl_lines=(), raw=False):
    port = free_tcp_port()
    value = f"listen:127.0.0.1:{port}" + (",raw" if raw else "")
    door = PtyDoor(make_door_dir(tmp_path, ctl_lines), {"VESTRA_COM1": value})
    caller = TelnetCaller.connect(port)
    caller.telnet = not raw
    return door, caller


def start_fd(tmp_path, ctl_lines=()):
    """A connected socket handed to the door as descriptor 3, as a BBS does."""
    ours, theirs = socket.socketpair()
    door = PtyDoor(make_door_dir(tmp_path, ctl_lines), {"VESTRA_COM1": "fd:3"}, fd3=theirs.fileno())
    theirs.close()
    return door, TelnetCaller(ours)




def expect_carrier_end(door):
    code = door.finish()
    assert code == 0, door.text()
    assert CARRIER_TEXT in door.text() or CARRIER_TEXT.encode() in door.raw
    assert door.terminal_restored(), door.raw[-400:]


def to_the_download_screen(door, caller):
    """From the menu: speed 9, the sysop's two numbers, the test runs to the
    question whether to save."""
    caller.send("9")
    assert caller.wait_for(b"How big of file", door=door), caller.data
    assert door.wait_for("How big of file")
    door.type("20\r")
    assert door.wait_for("what do you want to use")
    door.type("1\r")
    assert caller.wait_for(b"Do you want to save", timeout=30, door=door), caller.data
    assert door.wait_for("Do you want to save")


def walk_the_menu(door, caller):
    """The caller sees the menu, picks a speed; the sysop answers the two
    local prompts; the caller declines to save and sees the menu again."""
    assert caller.wait_for(MENU_END, door=door), caller.data
    assert RIP_QUERY in caller.data
    assert caller.data.index(RIP_QUERY) < caller.data.index(MENU_TITLE)
    assert b"\x1b[1;5;31m" in caller.data  # blinking light red title
    assert b"  (9) 57600" in caller.data
    caller.data = b""
    to_the_download_screen(door, caller)
    caller.data = b""
    caller.send("n")
    assert caller.wait_for(MENU_END, door=door), caller.data


# ----------------------------------------------------------------------------
# The tests



def test_telnet_caller_walks_the_menu_and_hangs_up(tmp_path, cleanup):
    door, caller = start_listen(tmp_path)
    cleanup += [door, caller]
    walk_the_menu(door, caller)
    # The door offered binary, echo and suppress-go-ahead.
    assert (WILL, 1) in caller.commands and (WILL, 3) in caller.commands
    caller.close()
    expect_carrier_end(door)


def test_handed_over_socket_walks_the_menu(tmp_path, cleanup):
    door, caller = start_fd(tmp_path)
    cleanup += [door, caller]
    walk_the_menu(door, caller)
    # The BBS negotiated already: the door starts no negotiation of its own,
    # and only answers what the caller asks.
    assert caller.commands == []
    caller.send(bytes([IAC, DO, 1, IAC, DO, 24]))
    end = time.time() + 5
    while len(caller.commands) < 2 and time.time() < end:
        caller.pump()
        door.pump(0)
    assert caller.commands == [(WILL, 1), (WONT, 24)]
    caller.close()
    expect_carrier_end(door)


def test_quit_key_from_the_caller_ends_normally(tmp_path, cleanup):
    door, caller = start_listen(tmp_path)
    cleanup += [door, caller]
    assert caller.wait_for(MENU_END, door=door)
    caller.send("0")
    assert door.finish() == 0
    assert door.terminal_restored()
    assert CARRIER_TEXT not in door.text()


def test_raw_tcp_line_carries_ff_unchanged(tmp_path, cleanup):
    door, caller = start_listen(tmp_path, raw=True)
    cleanup += [door, caller]
    assert caller.wait_for(MENU_END, door=door)
    assert IAC not in caller.data  # nothing negotiated on a raw line
    caller.close()
    expect_carrier_end(door)


def test_termination_while_waiting_for_the_listen_caller(tmp_path, cleanup):
    """No caller comes; SIGTERM still ends the door with the terminal restored."""
    door = PtyDoor(make_door_dir(tmp_path), {"VESTRA_COM1": f"listen:127.0.0.1:{free_tcp_port()}"})
    cleanup.append(door)
    assert door.wait_for('Opening "DOOR.SYS"')
    time.sleep(0.5)  # now waiting in the listen line's accept
    shell = door.proc.pid
    with open(f"/proc/{shell}/task/{shell}/children") as f:
        child = int(f.read().split()[0])
    os.kill(child, signal.SIGTERM)
    assert door.finish(timeout=10) == 128 + signal.SIGTERM
    assert door.terminal_restored()


def test_pty_device_as_the_line(tmp_path, cleanup):
    master, slave = pty.openpty()
    device = os.ttyname(slave)
    os.close(slave)
    door = PtyDoor(make_door_dir(tmp_path), {"VESTRA_COM1": device})
    caller = FileCaller(master, pty_master=True)
    cleanup += [door]
    walk_the_menu(door, caller)
    caller.close()  # the other side of the pty goes: no carrier
    expect_carrier_end(door)


def stdio_door(cwd, slave, controlling):
    """speedprobe with its line on standard input and output, both the
    terminal `slave` (its controlling terminal when `controlling`)."""
    env = dict(os.environ, TERM="xterm-256color", VESTRA_COM1="stdio")
    return subprocess.Popen(
        [SPEEDPROBE],
        cwd=str(cwd),
        env=env,
        stdin=slave,
        stdout=slave,
        stderr=subprocess.DEVNULL,
        start_new_session=True,
        preexec_fn=(lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0)) if controlling else None,
    )


def test_stdio_through_a_pseudo_terminal(tmp_path, cleanup):
    """The caller is the door's own terminal; the local console is headless."""
    make_door_dir(tmp_path)
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    proc = stdio_door(tmp_path, slave, controlling=True)
    os.close(slave)
    caller = FileCaller(master, pty_master=True)
    try:
        assert caller.wait_for(MENU_END), caller.data
        assert RIP_QUERY in caller.data
        caller.data = b""
        caller.send("x")  # not a menu key: the whole menu comes again
        assert caller.wait_for(MENU_END), caller.data
        caller.send("0")
        assert proc.wait(timeout=10) == 0
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        caller.close()


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2])
def test_stdio_terminal_is_restored_when_the_door_is_terminated(tmp_path, sig):
    """The console is headless, so the line takes the signals; the caller's
    terminal, which the line put in raw mode, gets its modes back and the
    door ends by the signal."""
    make_door_dir(tmp_path)
    master, slave = pty.openpty()
    proc = stdio_door(tmp_path, slave, controlling=False)
    caller = FileCaller(master, pty_master=True)
    try:
        assert caller.wait_for(MENU_END), caller.data
        assert not termios.tcgetattr(slave)[3] & termios.ICANON  # raw while the door runs
        proc.send_signal(sig)
        assert proc.wait(timeout=10) == -sig
        lflag = termios.tcgetattr(slave)[3]
        assert lflag & termios.ICANON and lflag & termios.ECHO
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        caller.close()
        os.close(slave)


def test_stdio_pipes_end_of_input_is_carrier_loss(tmp_path):
    make_door_dir(tmp_path)
    env = dict(os.environ, VESTRA_COM1="stdio")
    proc = subprocess.Popen(
        [SPEEDPROBE],
        cwd=str(tmp_path),
        env=env,
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL,
    )
    caller = FileCaller(proc.stdout.fileno(), proc.stdin.fileno())
    try:
        assert caller.wait_for(MENU_END), caller.data
        proc.stdin.close()  # end of input: the caller has gone
        assert proc.wait(timeout=15) == 0
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        proc.stdout.close()


# ----------------------------------------------------------------------------
# Bad input from the caller: the door never crashes or hangs


def negotiation_storm():
    rng = random.Random(7)
    out = bytearray()
    for _ in range(3000):
        out += bytes([IAC, rng.choice([DO, DONT, WILL, WONT]), rng.randrange(256)])
    out += bytes([IAC, SB, 24, 1]) + b"x" * 500 + bytes([IAC, SE])
    return bytes(out)


def garbage():
    """Random bytes without the menu's digit keys, so the door stays at its
    menu (every other key redraws it) and only the hang-up ends it."""
    rng = random.Random(11)
    out = (rng.randrange(256) for _ in range(20000))
    return bytes(b for b in out if not 0x30 <= b <= 0x39)


@pytest.mark.parametrize(
    "payload",
    [negotiation_storm(), garbage(), b"\x01" * 10000, bytes([IAC, IAC]) * 3000],
    ids=["negotiation-storm", "garbage", "burst", "escaped-ff"],
)
def test_hostile_input_then_hang_up(tmp_path, cleanup, payload):
    door, caller = start_listen(tmp_path)
    cleanup += [door, caller]
    assert caller.wait_for(MENU_END, door=door)
    caller.send(payload)
    # The door keeps answering: a key still redraws the menu.
    caller.data = b""
    caller.send("x")
    caller.wait_for(MENU_END, timeout=5, door=door)
    caller.close()
    expect_carrier_end(door)


def test_telnet_commands_cut_at_every_byte(tmp_path, cleanup):
    door, caller = start_listen(tmp_path)
    cleanup += [door, caller]
    assert caller.wait_for(MENU_END, door=door)
    caller.data = b""
    sequence = bytes([IAC, DO, 1, IAC, SB, 31, 0, 80, 0, 25, IAC, SE, IAC, IAC, IAC, WILL, 3])
    for b in sequence + b"x":
        caller.send(bytes([b]))
        time.sleep(0.01)
        door.pump(0)
    # The single "x" after the commands reached the menu as a key.
    assert caller.wait_for(MENU_END, door=door), caller.data
    caller.close()
    expect_carrier_end(door)


@pytest.mark.parametrize("irq", ["5", "10"])
def test_wrong_irq_still_sees_the_caller_hang_up(tmp_path, cleanup, irq):
    """PORT1 names an IRQ the UART is not on: the handler never runs, so the
    caller gets nothing and the door takes no input; hanging up still ends it."""
    door, caller = start_listen(tmp_path, ctl_lines=(f"PORT1 3F8 {irq}",))
    cleanup += [door, caller]
    assert door.wait_for("(0) Quit")
    caller.send("x")
    time.sleep(0.5)
    caller.close()
    expect_carrier_end(door)


def test_wrong_irq_sysop_eject_ends_the_door_while_the_caller_stays(tmp_path, cleanup):
    """The drain at exit cannot wait for a handler that never runs."""
    door, caller = start_listen(tmp_path, ctl_lines=("PORT1 3F8 5",))
    cleanup += [door, caller]
    assert door.wait_for("(0) Quit")
    door.type("\x1b[21~")  # F10: the sysop ejects the caller
    assert door.finish() == 0
    assert door.terminal_restored()


@pytest.mark.parametrize("stage", ["at-connect", "after-rip-query", "in-menu", "at-prompt"])
def test_disconnect_at_every_stage(tmp_path, cleanup, stage):
    door, caller = start_listen(tmp_path)
    cleanup += [door, caller]
    if stage == "after-rip-query":
        assert caller.wait_for(RIP_QUERY, door=door)
    elif stage in ("in-menu", "at-prompt"):
        assert caller.wait_for(MENU_END, door=door)
    if stage == "at-prompt":
        caller.send("5")
        assert door.wait_for("How big of file")
    caller.close()
    if stage == "at-prompt":
        # The local prompt does not look at the line; once the sysop answers
        # it, the door's next output or key wait notices the caller has gone.
        door.type("10\r")
        if door.wait_for("what do you want to use", timeout=3):
            door.type("2\r")
    expect_carrier_end(door)


# ----------------------------------------------------------------------------
# What the door programs on a serial device


@pytest.mark.parametrize(
    "ctl_lines, expected",
    [
        ((), termios.B2400),  # the drop file's connect speed
        (("LOCKBAUD 38400",), termios.B38400),  # a locked speed wins
        (("LOCKBAUD 0",), termios.B2400),
        (("FOSSIL", "LOCKBAUD 38400"), termios.B38400),
    ],
    ids=["connect-speed", "lockbaud", "lockbaud-0", "fossil-lockbaud"],
)
def test_device_speed_and_framing(tmp_path, cleanup, ctl_lines, expected):
    master, slave = pty.openpty()
    device = os.ttyname(slave)
    make_door_dir(tmp_path, ctl_lines, baud=2400)
    door = PtyDoor(tmp_path, {"VESTRA_COM1": device})
    caller = FileCaller(master, pty_master=True)
    cleanup += [door]
    try:
        assert caller.wait_for(MENU_END, door=door), caller.data
        attrs = termios.tcgetattr(slave)
        assert attrs[5] == expected  # output speed
        cflag = attrs[2]
        assert cflag & termios.CSIZE == termios.CS8
        assert not cflag & termios.PARENB
        assert not cflag & termios.CSTOPB
    finally:
        os.close(slave)
    caller.close()
    expect_carrier_end(door)


# ----------------------------------------------------------------------------
# A real telnet client as the caller


def wait_listening(port, timeout=10):
    """Waits until something listens on 127.0.0.1:port, without connecting."""
    needle = ":%04X " % port
    end = time.time() + timeout
    while time.time() < end:
        with open("/proc/net/tcp") as table:
            for row in table.read().splitlines()[1:]:
                fields = row.split()
                if fields[1].endswith(needle.strip()) and fields[3] == "0A":
                    return True
        time.sleep(0.05)
    return False


class TelnetClient(PtyDoor):
    """Debian's telnet client in a terminal of its own, as a caller's would be."""

    def __init__(self, port):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.proc = subprocess.Popen(
            ["/usr/bin/telnet", "127.0.0.1", str(port)],
            stdin=slave,
            stdout=slave,
            stderr=slave,
            env=dict(os.environ, TERM="xterm-256color"),
            start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0),
        )
        os.close(slave)
        self.raw = b""
        self.screen, self.stream = terminal_screen()


@pytest.mark.skipif(not os.path.exists("/usr/bin/telnet"), reason="no telnet client")
@pytest.mark.parametrize("ctl_lines", [(), ("FOSSIL",), ("DIGI",)], ids=["internal", "fossil", "digi"])
def test_debian_telnet_client(tmp_path, cleanup, ctl_lines):
    port = free_tcp_port()
    door = PtyDoor(make_door_dir(tmp_path, ctl_lines), {"VESTRA_COM1": f"listen:127.0.0.1:{port}"})
    cleanup.append(door)
    assert wait_listening(port)
    client = TelnetClient(port)
    cleanup.append(client)
    assert client.wait_for(b"(0) Quit"), client.raw
    assert b"\x1b[1;5;31m" in client.raw  # the colours reach the caller's terminal
    assert "THIS IS NOT A DOOR!" in client.text()
    client.raw = b""
    client.type("x")  # redraws the menu
    assert client.wait_for(b"(0) Quit"), client.raw
    client.type("0")
    assert door.finish() == 0
    assert client.wait_for(b"Connection closed")
