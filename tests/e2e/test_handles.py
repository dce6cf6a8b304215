"""Which descriptors a board can hand the door as the caller's line.

The door is started as a board starts it: with exactly the descriptors the
test passes (nothing else above standard error), the handle named by
DOOR32.SYS line 2 or by VESTRA_COM1=fd:N, on a terminal console (a pty of
its own) or headless (standard input /dev/null, output to files), and with a
LOGFILE, which the door opens before the line. A number the board did not
pass is "not open" even when the door has opened something of its own
there; a descriptor that cannot carry a caller both ways ends start-up with
its reason; a socket or a pty carries the caller. No log ever holds a byte
of the caller's or of the door's output to the caller.
"""

import fcntl
import os
import pty
import re
import select
import socket
import struct
import subprocess
import termios
import time

import pytest

from test_remote import MENU_END, SPEEDPROBE, make_door_dir

LOG_LINE = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d node \d+ (start|end) .*$")
CALLER_MARK = b"kqzv"  # keys the menu ignores, looked for in the log
ESCAPES = re.compile(rb"\x1b(\[[0-9;?!]*[A-Za-z@`]|\([0-9A-Z]|[=>78])")


def write_door32(path, comm_type, handle):
    (path / "WIREKIN.CTL").write_bytes(b"BBSTYPE DOOR32\r\nLOGFILE door.log\r\n")
    lines = [str(comm_type), str(handle), "57600", "Fake BBS 1.0", "7", "Ann Lee", "annie",
             "50", "30", "1", "1"]
    (path / "door32.sys").write_text("\r\n".join(lines) + "\r\n")


class BoardStartedDoor:
    """speedprobe with `handle` (a descriptor of the test's, or None) passed
    as descriptor `number`, named by DOOR32.SYS ("door32") or VESTRA_COM1
    ("fd")."""

    def __init__(self, path, mode, console, number, handle=None, comm_type=2):
        path.mkdir()
        self.path, self.mode, self.console, self.number = path, mode, console, number
        env = dict(os.environ, TERM="xterm-256color")
        for name in ("WIREKIN_CONSOLE", "VESTRA_COM1"):
            env.pop(name, None)
        if mode == "door32":
            write_door32(path, comm_type, number)
        else:
            make_door_dir(path, ["LOGFILE door.log"])
            env["VESTRA_COM1"] = f"fd:{number}"
        self.raw = b""
        self.master = None
        if console == "terminal":
            self.master, slave = pty.openpty()
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            streams = dict(stdin=slave, stdout=slave, stderr=slave)
        else:
            slave = None
            self.err = open(path / "stderr", "wb")
            streams = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.err)

        def as_a_board_starts_it():
            if console == "terminal":
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            if handle is None:
                os.closerange(3, 65536)
                return
            os.dup2(handle, number)
            os.closerange(3, number)
            os.closerange(number + 1, 65536)

        self.proc = subprocess.Popen([SPEEDPROBE], cwd=str(path), env=env, close_fds=False,
                                     start_new_session=True, preexec_fn=as_a_board_starts_it,
                                     **streams)
        if slave is not None:
            os.close(slave)

    def pump(self, timeout=0.05):
        if self.master is None:
            time.sleep(timeout)
            return
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            try:
                self.raw += os.read(self.master, 65536)
            except OSError:
                pass

    def finish(self, timeout=30):
        end = time.time() + timeout
        while self.proc.poll() is None and time.time() < end:
            self.pump()
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
            pytest.fail(f"{self.mode} {self.number} on a {self.console} console did not end")
        for _ in range(5):
            self.pump(0.01)
        return self.proc.returncode

    def messages(self):
        """What the sysop was shown (terminal) or standard error (headless),
        without escape sequences and whitespace, so a wrapped line still reads
        as one."""
        if self.master is None:
            self.err.close()
            text = (self.path / "stderr").read_bytes()
        else:
            text = ESCAPES.sub(b"", self.raw)
        return re.sub(rb"\s+", b"", text).decode("latin-1")

    def log(self):
        text = (self.path / "door.log").read_bytes()
        assert b"NOT A DOOR" not in text and b"\x1b" not in text and CALLER_MARK not in text, text
        lines = text.decode().splitlines()
        assert lines and all(LOG_LINE.match(line) for line in lines), lines
        return lines

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.master is not None:
            os.close(self.master)


def expected_message(mode, number, reason):
    where = ("DOOR32.SYS line 2 (the line of COM1): " if mode == "door32"
             else f"VESTRA_COM1=fd:{number}: ")
    return re.sub(r"\s+", "", f"{where}descriptor {number} {reason}")


def assert_refused(door, reason):
    assert door.finish() == 0
    shown = door.messages()
    assert expected_message(door.mode, door.number, reason) in shown, shown
    end = door.log()[-1]
    assert " end start-up failed: " in end and f"descriptor {door.number} " in end, end
    assert "carrier lost" not in end


@pytest.mark.parametrize("console", ["terminal", "headless"])
def test_numbers_the_board_did_not_pass_are_not_open(tmp_path, console, cleanup):
    doors = []
    for mode in ("door32", "fd"):
        for number in range(3, 11):
            doors.append(BoardStartedDoor(tmp_path / f"{mode}{number}", mode, console, number))
            cleanup.append(doors[-1])
    for door in doors:
        assert_refused(door, "is not open")


def pipe_read_end(keep):
    r, w = os.pipe()
    keep.append(w)
    return r


def pipe_write_end(keep):
    r, w = os.pipe()
    keep.append(r)
    return w


def listening_socket(keep):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(1)
    keep.append(s)
    return s.fileno()


def regular_file(keep):
    fd = os.open("/tmp", os.O_RDWR | os.O_TMPFILE, 0o600)
    keep.append(fd)
    return fd


def directory(keep):
    fd = os.open("/tmp", os.O_RDONLY | os.O_DIRECTORY)
    keep.append(fd)
    return fd


def dev_null(keep):
    fd = os.open(os.devnull, os.O_RDWR)
    keep.append(fd)
    return fd


WRONG_KINDS = [
    (pipe_read_end, "is a pipe, which carries bytes one way only"),
    (pipe_write_end, "is a pipe, which carries bytes one way only"),
    (listening_socket, "is a listening socket, not a caller's connection"),
    (regular_file, "is a regular file, not a socket or terminal"),
    (directory, "is a directory, not a socket or terminal (/tmp)"),
    (dev_null, "is a character device that is not a terminal (/dev/null)"),
]


def close_all(things):
    for thing in things:
        if isinstance(thing, int):
            os.close(thing)
        else:
            thing.close()


@pytest.mark.parametrize("console", ["terminal", "headless"])
def test_a_descriptor_that_cannot_carry_a_caller_ends_the_start_up(tmp_path, console, cleanup):
    keep = []
    doors = []
    try:
        for mode in ("door32", "fd"):
            for make, reason in WRONG_KINDS:
                door = BoardStartedDoor(tmp_path / f"{mode}-{make.__name__}", mode, console, 5,
                                        make(keep))
                cleanup.append(door)
                doors.append((door, reason))
        for door, reason in doors:
            assert_refused(door, reason)
    finally:
        close_all(keep)


class SocketCaller:
    def __init__(self, sock):
        self.sock, self.data = sock, b""
        sock.setblocking(False)

    def fileno(self):
        return self.sock.fileno()

    def send(self, data):
        self.sock.sendall(data)

    def take(self):
        try:
            self.data += self.sock.recv(65536)
        except (BlockingIOError, OSError):
            pass

    def close(self):
        self.sock.close()


class PtyCaller:
    def __init__(self, master):
        self.master, self.data = master, b""

    def fileno(self):
        return self.master

    def send(self, data):
        os.write(self.master, data)

    def take(self):
        try:
            self.data += os.read(self.master, 65536)
        except OSError:
            pass

    def close(self):
        os.close(self.master)


def socket_pair():
    ours, theirs = socket.socketpair()
    return SocketCaller(ours), theirs, 2


def tcp_connection():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    ours = socket.create_connection(listener.getsockname())
    theirs, _ = listener.accept()
    listener.close()
    return SocketCaller(ours), theirs, 2


def pseudo_terminal():
    master, slave = pty.openpty()
    return PtyCaller(master), slave, 1


@pytest.mark.parametrize("console", ["terminal", "headless"])
@pytest.mark.parametrize("make", [socket_pair, tcp_connection, pseudo_terminal],
                         ids=["socket-pair", "tcp", "pty"])
def test_a_socket_or_pty_the_board_passed_is_the_line(tmp_path, console, make, cleanup):
    for mode in ("door32", "fd"):
        caller, theirs, comm_type = make()
        cleanup.append(caller)
        door = BoardStartedDoor(tmp_path / mode, mode, console, 7,
                                theirs if isinstance(theirs, int) else theirs.fileno(), comm_type)
        cleanup.append(door)
        close_all([theirs])
        end = time.time() + 20
        while MENU_END not in caller.data and time.time() < end and door.proc.poll() is None:
            select.select([caller], [], [], 0.05)
            caller.take()
            door.pump(0)
        assert MENU_END in caller.data, (mode, caller.data, door.raw)
        caller.send(CALLER_MARK + b"0")
        assert door.finish() == 0
        start, finish = door.log()
        assert " line fd:7, " in start, start
        assert " end normal, exit code 0" in finish, finish


@pytest.mark.parametrize("closed, name", [(0, "standard input"), (1, "standard output")])
def test_a_stdio_line_needs_the_standard_descriptors_the_board_passed(tmp_path, closed, name):
    """With standard input or output closed by the board, whatever the door
    opens first takes the number: the stdio line refuses it."""
    make_door_dir(tmp_path, ["LOGFILE door.log"])
    env = dict(os.environ, VESTRA_COM1="stdio")
    env.pop("WIREKIN_CONSOLE", None)
    proc = subprocess.run([SPEEDPROBE], cwd=str(tmp_path), env=env, capture_output=True,
                          preexec_fn=lambda: os.close(closed), timeout=30)
    assert proc.returncode == 0
    assert f"VESTRA_COM1=stdio: {name} is not open".encode() in proc.stderr, proc.stderr
    end = (tmp_path / "door.log").read_text().splitlines()[-1]
    assert " end start-up failed: Cannot open the line of COM1: " in end, end
