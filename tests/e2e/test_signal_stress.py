"""Signals are never lost: Break (SIGINT), SIGTERM and SIGHUP sent just as a
wait begins (a delay, the console's key wait, line input, the door's key
wait, the wait for a caller on a listen line) always end the program, with
the terminal's modes as they were, while other runs and CPU burners load
the machine.

Each run starts the program on a pseudo-terminal of its own, reads its
output until the text it shows just before the wait (or, for the listen
line, until the socket listens), and sends the signal at once, so the
signal lands before, at and just after the start of the wait. The console's
waits also run with standard output on a pipe that holds one page, read
slowly: the flush that starts each wait is then still writing when the
signal comes, which is the moment a test of the flags followed by a plain
wait would miss."""

import fcntl
import os
import pty
import random
import select
import signal
import subprocess
import termios
import time
import multiprocessing
from concurrent.futures import ProcessPoolExecutor

import pytest

from harness import program
from test_remote import free_tcp_port

RUNS = 1000
END_BOUND_S = 0.2  # the bound the issue sets for a signal to end the program
SIGNALS = [(signal.SIGINT, 255), (signal.SIGTERM, -signal.SIGTERM),
           (signal.SIGHUP, -signal.SIGHUP)]


def find(name):
    try:
        return program(name)
    except FileNotFoundError:
        pytest.skip(f"{name} is not built")


def door_dir(path, com):
    """A control file and a DOOR.SYS for a local (COM0) or a COM1 session."""
    path.mkdir()
    (path / "WIREKIN.CTL").write_bytes(b"BBSTYPE DOORSYS\r\n")
    lines = ["x"] * 20
    lines[0], lines[4], lines[9], lines[14] = com, "38400", "JOHN SMITH", "100"
    lines[18], lines[19] = "60", "GR"
    (path / "DOOR.SYS").write_bytes(("\r\n".join(lines) + "\r\n").encode())
    return path


def listening(port):
    """The port is in the LISTEN state (hex 0A) in the kernel's table."""
    want = ":%04X " % port
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                for row in f:
                    if want in row and row.split()[3] == "0A":
                        return True
        except OSError:
            pass
    return False


class Waits:
    """The programs and how each shows that its wait begins."""

    def __init__(self, tmp_path):
        demo = find("con_demo")
        door = find("status_door")
        self.local = door_dir(tmp_path / "local", "COM0:")
        self.remote = door_dir(tmp_path / "remote", "COM1:")
        self.kinds = {
            "delay": ([demo, "delay", "60000"], None, b"Sleeping", {}),
            "key wait": ([demo, "wait"], None, b"Waiting", {}),
            "line input": ([demo, "numbers"], None, b"Number:", {}),
            "door key wait": ([door], self.local, b"Status door for", {}),
            "listen wait": ([door], self.remote, None, "listen"),
            "delay after a slow flush": ([demo, "bulk", "delay", "60000"], None, b"READY",
                                         "pipe"),
            "key wait after a slow flush": ([demo, "bulk", "wait"], None, b"READY", "pipe"),
            "line input after a slow flush": ([demo, "bulk", "numbers"], None, b"READY",
                                              "pipe"),
        }


F_SETPIPE_SZ = 1031


def drain(fd):
    """Reads what is there without waiting; False at the end."""
    try:
        return len(os.read(fd, 65536)) > 0
    except BlockingIOError:
        return True
    except OSError:
        return False


def run_once(waits, kind, sig, code):
    argv, cwd, marker, extra = waits.kinds[kind]
    env = dict(os.environ)
    env.pop("WIREKIN_CONSOLE", None)
    env["TERM"] = "xterm-256color"
    port = None
    if extra == "listen":
        port = free_tcp_port()
        env["VESTRA_COM1"] = f"listen:127.0.0.1:{port}"
    master, slave = pty.openpty()
    out_read = out_write = None
    if extra == "pipe":
        out_read, out_write = os.pipe()
        fcntl.fcntl(out_write, F_SETPIPE_SZ, 4096)
    source = master if out_read is None else out_read
    chunk = 65536 if out_read is None else 256
    try:
        before = termios.tcgetattr(slave)
        child = subprocess.Popen(argv, cwd=cwd, env=env, stdin=slave,
                                 stdout=slave if out_write is None else out_write,
                                 stderr=slave, start_new_session=True, close_fds=True)
        if out_write is not None:
            os.close(out_write)
            out_write = None
        try:
            seen = b""
            end = time.monotonic() + 10
            while True:
                if time.monotonic() > end:
                    return f"{kind}: the wait never began; output {seen[-200:]!r}"
                if port is not None:
                    if listening(port):
                        break
                    if child.poll() is not None:
                        return f"{kind}: ended before listening ({child.returncode})"
                    time.sleep(0.0005)
                    continue
                r, _, _ = select.select([source], [], [], 0.05)
                if r:
                    try:
                        seen += os.read(source, chunk)
                    except OSError:
                        return f"{kind}: the terminal closed; output {seen[-200:]!r}"
                    if marker in seen:
                        break
            sent = time.monotonic()
            child.send_signal(sig)
            os.set_blocking(source, False)
            while child.poll() is None and time.monotonic() - sent < 5:
                drain(source)  # the rest of the flush, and what the ending prints
                select.select([source], [], [], 0.002)
            if child.poll() is None:
                return f"{kind}: {sig.name} lost, the program still runs after 5 s"
            took = time.monotonic() - sent
            rc = child.returncode
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
        after = termios.tcgetattr(slave)
    finally:
        # What the program printed on its way out is not needed.
        os.close(slave)
        os.close(master)
        for fd in (out_read, out_write):
            if fd is not None:
                os.close(fd)
    if rc != code:
        return f"{kind}: {sig.name} ended with {rc}, not {code}"
    if after != before:
        return f"{kind}: {sig.name} left the terminal modes changed"
    if took > END_BOUND_S:
        return f"{kind}: {sig.name} took {took * 1000:.0f} ms to end the program"
    return None


def run_job(job):
    return run_once(*job)


def test_break_and_termination_signals_are_never_lost(tmp_path):
    waits = Waits(tmp_path)
    jobs = [(kind, sig, code) for i in range(RUNS)
            for kind in [list(waits.kinds)[i % len(waits.kinds)]]
            for sig, code in [SIGNALS[(i // len(waits.kinds)) % len(SIGNALS)]]]
    random.shuffle(jobs)
    cores = os.cpu_count() or 2
    burners = [subprocess.Popen(["/usr/bin/python3", "-c", "while True: pass"])
               for _ in range(max(1, min(4, cores // 4)))]
    try:
        # Processes, not threads: a run's timing is then the machine's, not
        # that of a shared interpreter lock.
        with ProcessPoolExecutor(max_workers=max(2, min(8, cores // 2)),
                                 mp_context=multiprocessing.get_context("fork")) as pool:
            failures = [f for f in pool.map(run_job, [(waits,) + j for j in jobs],
                                            chunksize=8) if f]
    finally:
        for b in burners:
            b.kill()
            b.wait()
    assert failures == [], f"{len(failures)} of {RUNS} runs failed:\n" + "\n".join(failures[:20])
