"""A line takes no more from the caller than it needs, and a path line is a
device or nothing.

A caller who floods while a ,detect line waits for the terminal's answer
leaves the door's memory where an idle door's is: the probe reads a bounded
type-ahead and the rest stays in the kernel. VESTRA_COM1 naming a file or a
FIFO (a typo for a device) ends start-up with the path and the reason, and
the file is left as it was.
"""

import os
import socket
import time

import pytest

from test_remote import MENU_END, PtyDoor, make_door_dir, free_tcp_port, wait_listening


def door_pid(door, timeout=10):
    """The door itself, under the shell that reports its exit code."""
    children = f"/proc/{door.proc.pid}/task/{door.proc.pid}/children"
    end = time.time() + timeout
    while time.time() < end:
        with open(children) as f:
            pids = f.read().split()
        if pids:
            return int(pids[0])
        time.sleep(0.02)
    pytest.fail("the door did not start")


def peak_memory_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for row in f:
            if row.startswith("VmHWM:"):
                return int(row.split()[1])
    pytest.fail("no VmHWM")


def detect_door(tmp_path, name, flood):
    """A door on a listen:...,detect line whose caller never answers the
    probe; one that floods sends all the kernel takes while the door waits
    for the answer and the menu comes. Gives the door's peak memory."""
    port = free_tcp_port()
    (tmp_path / name).mkdir()
    # A sanitizer build keeps freed blocks in quarantine, which would count
    # as the door's memory; no effect on a normal build.
    asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "quarantine_size_mb=0"]))
    door = PtyDoor(make_door_dir(tmp_path / name),
                   {"VESTRA_COM1": f"listen:127.0.0.1:{port},raw,detect", "ASAN_OPTIONS": asan})
    pid = door_pid(door)
    assert wait_listening(port), door.text()
    caller = socket.create_connection(("127.0.0.1", port))
    caller.setblocking(False)
    got = b""
    sent = 0
    block = b"x" * 65536
    end = time.time() + 20
    while MENU_END not in got and time.time() < end:
        if flood:
            try:
                sent += caller.send(block)
            except BlockingIOError:
                pass
        try:
            got += caller.recv(65536)
        except BlockingIOError:
            time.sleep(0.005)
        door.pump(0)
    assert MENU_END in got, got[-400:]
    peak = peak_memory_kib(pid)
    caller.close()
    door.close()
    return peak, sent


def test_a_flood_during_detect_leaves_the_memory_of_an_idle_door(tmp_path):
    idle, _ = detect_door(tmp_path, "idle", flood=False)
    flooded, sent = detect_door(tmp_path, "flood", flood=True)
    assert sent > 1024 * 1024, sent
    assert flooded - idle < 4 * 1024, (idle, flooded, sent)


@pytest.mark.parametrize("kind", ["file", "fifo"])
def test_a_path_line_that_is_no_device_ends_the_start_up(tmp_path, kind, cleanup):
    target = tmp_path / "ttyS0"
    if kind == "file":
        target.write_bytes(b"the sysop's notes\n")
    else:
        os.mkfifo(target)
    before = os.stat(target)
    door = PtyDoor(make_door_dir(tmp_path, ["LOGFILE door.log"]), {"VESTRA_COM1": str(target)})
    cleanup.append(door)
    assert door.finish() == 0, door.text()
    kind_words = "a regular file" if kind == "file" else "a named pipe"
    reason = f"{target} is {kind_words}, not a serial device or terminal"
    assert f"VESTRA_COM1={target}: {reason}".encode() in door.raw, door.raw[-600:]
    assert door.terminal_restored()
    after = os.stat(target)
    assert (after.st_size, after.st_mtime_ns) == (before.st_size, before.st_mtime_ns)
    if kind == "file":
        assert target.read_bytes() == b"the sysop's notes\n"
    end = (tmp_path / "door.log").read_text().splitlines()[-1]
    assert " end start-up failed: Cannot open the line of COM1: " in end, end
    assert reason in end, end
