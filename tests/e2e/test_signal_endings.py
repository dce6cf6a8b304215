"""Every ending runs the exit procedure once, and every signal that ends the
program gives the terminals back.

Two signals back to back (a service manager's stop with SIGHUP after
SIGTERM, a hang-up seen twice, Ctrl+C on top of a stop) end the door once,
by the first: one end line in the log, the terminal's modes as they were.
A door whose ending is stuck (an exit procedure that never returns) goes
on through a signal within 3 s of the first and ends, by the first, on one
sent later. Every other
catchable signal whose default ends the process restores the console's and
the line's terminal modes, removes the temporaries and ends the program by
that signal."""

import os
import resource
import signal
import time

import pytest

from harness import Session, program
import test_remote
from test_remote import free_tcp_port, make_door_dir
from test_stalled_caller import Door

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


def test_a_door_stuck_in_its_ending_ends_on_a_signal_sent_more_than_three_seconds_later(
        tmp_path):
    """status_door's h adds an exit procedure that never returns. SIGTERM
    starts the ending, which hangs there; a SIGHUP within 3 s is folded into
    it, and a SIGQUIT sent later ends the door at once from its handler, by
    the first signal, with the terminal restored."""
    make_door_dir(tmp_path, port="COM0:")
    with Session([program("status_door")], cwd=tmp_path) as s:
        s.wait_for_text("Status door for", timeout=15)
        s.send("h")
        s.wait_for_text("Key 104 local")
        s.kill(signal.SIGTERM)
        s.wait_for_text("Hanging at exit")
        s.kill(signal.SIGHUP)  # folded: the ending goes on
        # "Hanging at exit" is drawn after the first signal's handler ran, so
        # from here the door's own clock is past the first signal too.
        time.sleep(FOLD_S + 0.2)
        assert s.child.isalive()
        s.kill(signal.SIGQUIT)  # late: ends the door, with the first signal's status
        assert s.wait_exit() == 128 + signal.SIGTERM
        assert s.stty_before == s.stty_after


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
    line puts in raw mode: the same check as for the termination signals."""
    test_remote.test_stdio_terminal_is_restored_when_the_door_is_terminated(tmp_path, sig)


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
