"""Every ending runs the exit procedure once, and every signal that ends the
program gives the terminals back.

Two signals back to back (a service manager's stop with SIGHUP after
SIGTERM, a hang-up seen twice, Ctrl+C on top of a stop) end the door once,
by the first: one end line in the log, the terminal's modes as they were.
A door whose ending is stuck (its drain to a caller who takes a trickle)
still ends on a signal sent more than 3 s after the first. Every other
catchable signal whose default ends the process restores the console's and
the line's terminal modes, removes the temporaries and ends the program by
that signal."""

import os
import pty
import resource
import signal
import socket
import subprocess
import termios
import threading
import time

import pytest

from harness import Session, program
from test_remote import (MENU_END, FileCaller, PtyDoor, TelnetCaller, free_tcp_port,
                         make_door_dir, stdio_door)
from test_stalled_caller import Door, write_display

FOLD_S = 3  # termination signals this soon after the first join its ending


@pytest.fixture(autouse=True)
def no_core_dumps():
    """The crash signals end the programs with a core dump; none is written."""
    soft, hard = resource.getrlimit(resource.RLIMIT_CORE)
    resource.setrlimit(resource.RLIMIT_CORE, (0, hard))
    yield
    resource.setrlimit(resource.RLIMIT_CORE, (soft, hard))


def remote_door(path, ctl_lines=()):
    """speedprobe in a pty with a log, and its caller connected on a listen
    line, at the menu."""
    path.mkdir()
    log = path / "door.log"
    make_door_dir(path, [f"LOGFILE {log}", *ctl_lines])
    tcp = free_tcp_port()
    s = Session([program("speedprobe")], cwd=str(path),
                env={"VESTRA_COM1": f"listen:127.0.0.1:{tcp}"})
    caller = Door._connect(tcp)
    s.wait_for_text("(0) Quit", timeout=20)
    return s, caller, log


def wait_delivered(pid, sig, timeout=5):
    """Waits until sig is no longer pending for pid: the program has taken it
    (two signals pending at once are taken in the kernel's order, not in the
    order they were sent)."""
    bit = 1 << (sig - 1)
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        with open(f"/proc/{pid}/status") as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
        if not (int(fields["SigPnd"], 16) | int(fields["ShdPnd"], 16)) & bit:
            return
    raise AssertionError(f"signal {sig} still pending after {timeout} s")


def end_lines(log):
    return [line for line in log.read_text().splitlines() if " end " in line]


@pytest.mark.parametrize("first,second", [
    (signal.SIGTERM, signal.SIGHUP), (signal.SIGHUP, signal.SIGTERM),
    (signal.SIGTERM, signal.SIGINT)], ids=["TERM+HUP", "HUP+TERM", "TERM+INT"])
def test_two_signals_back_to_back_end_the_door_once_by_the_first(tmp_path, first, second):
    s, caller, log = remote_door(tmp_path / "door")
    try:
        pid = s.program_pid()
        os.kill(pid, first)
        wait_delivered(pid, first)
        os.kill(pid, second)
        assert s.wait_exit(timeout=15) == 128 + first
        assert s.stty_before == s.stty_after
    finally:
        s.close()
        caller.close()
    ends = end_lines(log)
    assert len(ends) == 1, log.read_text()
    assert f" end signal {int(first)}, exit code {128 + first}," in ends[0], ends[0]


class Trickle:
    """A caller who takes a little of the door's output every second, from a
    thread: the output keeps moving, so the drain at the door's end goes on
    (it gives up only once the caller has taken nothing for 3 s)."""

    def __init__(self, sock, chunk=2048, every_s=1.0):
        self.sock, self.chunk, self.every_s = sock, chunk, every_s
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        self.sock.setblocking(False)
        while not self.stop.is_set():
            try:
                if not self.sock.recv(self.chunk):
                    return
            except BlockingIOError:
                pass
            except OSError:
                return
            self.stop.wait(self.every_s)

    def close(self):
        self.stop.set()
        self.thread.join(5)


def test_a_door_stuck_in_its_ending_ends_on_a_signal_after_three_seconds(tmp_path):
    """The caller's line is a socket handed over as descriptor 3, with small
    buffers, so that what the door has queued (its line's 16 KiB and the
    driver's ring) leaves only at the caller's pace. A long display is under
    way when SIGTERM comes: the ending drains for longer than 3 s, and a
    second SIGTERM then ends the door at once, with the terminal restored."""
    make_door_dir(tmp_path)
    write_display(tmp_path)
    ours, theirs = socket.socketpair()
    theirs.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4096)
    ours.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    door = PtyDoor(tmp_path, {"VESTRA_COM1": "fd:3"}, fd3=theirs.fileno())
    theirs.close()
    caller = TelnetCaller(ours, telnet=False)
    trickle = None
    try:
        assert door.wait_for("(0) Quit", timeout=20), door.text()
        to_the_display(door, caller)
        trickle = Trickle(ours)
        os.kill(door_pid(door), signal.SIGTERM)
        with pytest.raises(subprocess.TimeoutExpired):
            door.proc.wait(timeout=FOLD_S + 0.5)  # still draining, well past the fold
        os.kill(door_pid(door), signal.SIGTERM)
        assert door.finish(timeout=10) == 128 + signal.SIGTERM
        assert door.terminal_restored(), door.raw[-400:]
    finally:
        if trickle:
            trickle.close()
        door.close()
        ours.close()


def to_the_display(door, caller):
    """Speed 9 from the caller, the sysop's two numbers, and the first 100 KB
    of DISPLAY.DAT read; then the caller reads nothing."""
    caller.send("9")
    assert door.wait_for("How big of file", timeout=20), door.text()
    door.type("20\r")
    assert door.wait_for("what do you want to use", timeout=20), door.text()
    door.type("1\r")
    got = 0
    end = time.monotonic() + 20
    while got < 100_000:
        assert time.monotonic() < end, got
        try:
            got += len(caller.sock.recv(65536))
        except socket.timeout:
            pass
        door.pump(0)


def door_pid(door):
    """speedprobe itself, the child of PtyDoor's shell."""
    with open(f"/proc/{door.proc.pid}/task/{door.proc.pid}/children") as f:
        return int(f.read().split()[0])


def restore_and_end_signals():
    names = ["SIGALRM", "SIGXCPU", "SIGVTALRM", "SIGPROF", "SIGIO", "SIGPWR", "SIGSYS",
             "SIGTRAP", "SIGSTKFLT", "SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL", "SIGABRT"]
    sigs = [getattr(signal, n) for n in names if hasattr(signal, n)]
    return sigs + [signal.SIGRTMIN, signal.SIGRTMIN + 7, signal.SIGRTMAX]


RESTORE_AND_END = restore_and_end_signals()


def signal_id(sig):
    try:
        return signal.Signals(sig).name
    except ValueError:
        return f"SIGRT{int(sig)}"


@pytest.mark.parametrize("sig", RESTORE_AND_END, ids=signal_id)
def test_a_signal_that_ends_the_door_gives_the_sysops_terminal_back(tmp_path, sig):
    make_door_dir(tmp_path, port="COM0:")
    with Session([program("speedprobe")], cwd=tmp_path) as s:
        s.wait_for_text("(0) Quit", timeout=15)
        s.kill(sig)
        assert s.wait_exit(timeout=10) == 128 + sig
        assert s.stty_before == s.stty_after


@pytest.mark.parametrize("sig", RESTORE_AND_END, ids=signal_id)
def test_a_signal_that_ends_the_door_gives_the_callers_terminal_back(tmp_path, sig):
    """A caller on the door's standard input and output, a terminal that the
    line puts in raw mode."""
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


@pytest.mark.parametrize("sig", RESTORE_AND_END, ids=signal_id)
def test_a_signal_that_ends_the_program_removes_its_temporaries(tmp_path, sig):
    with Session([program("con_demo"), "replace"], cwd=tmp_path,
                 env={"WIREKIN_NAMED_TEMPS": "1"}) as s:
        s.wait_for_text("Waiting")
        assert len(os.listdir(tmp_path)) == 1
        s.kill(sig)
        assert s.wait_exit() == 128 + sig
        assert s.stty_before == s.stty_after
    assert os.listdir(tmp_path) == []
