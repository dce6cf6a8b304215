"""A door waiting at its menu sleeps: over a quiet stretch it wakes only for
what it has due (nothing with the status line off, the clock's second with
it shown), counted from the kernel's context switches rather than timed,
and it still answers the caller's key and the hang-up.

Before the waits slept until something was due, the key loop woke about a
hundred times a second whatever it had to do."""

import os
import socket
import subprocess
import time

import pytest

from harness import program
from test_remote import free_tcp_port

QUIET_S = 2.0
# Wake-ups allowed over the quiet stretch: what is due plus a few for the
# test's own looks; a door polling every 10 ms would show some 200.
ALLOWED = {"OFF": 6, "ON": 6 + 2 * int(QUIET_S)}


def find(name):
    try:
        return program(name)
    except FileNotFoundError:
        pytest.skip(f"{name} is not built")


def switches(pid):
    total = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                total += int(line.split()[1])
    return total


def door_dir(path, status):
    path.mkdir()
    (path / "WIREKIN.CTL").write_bytes(b"BBSTYPE DOORSYS\r\nSTATUS %s\r\n" % status.encode())
    lines = ["x"] * 20
    lines[0], lines[4], lines[9], lines[14] = "COM1:", "38400", "JOHN SMITH", "100"
    lines[18], lines[19] = "60", "GR"
    (path / "DOOR.SYS").write_bytes(("\r\n".join(lines) + "\r\n").encode())
    return path


def read_until(sock, marker, timeout=20):
    sock.settimeout(timeout)
    got = b""
    while marker not in got:
        data = sock.recv(65536)
        if not data:
            break
        got += data
    return got


@pytest.mark.parametrize("status", ["OFF", "ON"])
def test_a_quiet_door_wakes_only_for_what_is_due(tmp_path, status):
    door = find("status_door")
    cwd = door_dir(tmp_path / "door", status)
    port = free_tcp_port()
    env = dict(os.environ, VESTRA_COM1="listen:127.0.0.1:%d" % port, WIREKIN_CONSOLE="none")
    p = subprocess.Popen([door], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        end = time.monotonic() + 20
        while True:
            try:
                s = socket.create_connection(("127.0.0.1", port))
                break
            except OSError:
                assert p.poll() is None and time.monotonic() < end, "the door did not listen"
                time.sleep(0.02)
        assert b"Status door for" in read_until(s, b"Status door for")
        s.sendall(b"a")  # once it has answered, the door is in its key wait
        assert b"Key 97 remote" in read_until(s, b"Key 97 remote")
        before = switches(p.pid)
        time.sleep(QUIET_S)  # the window counted, not a wait for anything
        woke = switches(p.pid) - before
        assert woke <= ALLOWED[status], "%d wake-ups in %.0f s" % (woke, QUIET_S)
        s.sendall(b"b")
        assert b"Key 98 remote" in read_until(s, b"Key 98 remote")
        s.close()  # the hang-up ends the door as carrier loss
        assert p.wait(20) == 0
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
