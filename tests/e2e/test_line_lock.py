"""One door per serial device: a door on a device line holds it (flock on
the device and the LCK..<name> file), and a second door on the same device
ends its start-up naming the device and the holder. A pseudo-terminal
stands in for the serial device; WIREKIN_LOCK_DIR keeps the lock files in
the test's own directory."""
import fcntl
import os
import pty
import select
import signal
import subprocess
import time

import pytest

from test_remote import MENU_END, SPEEDPROBE, make_door_dir


class Device:
    """A pty whose slave side is the doors' serial device; the master side
    is the caller, read as the door writes so that the door never blocks."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        self.path = os.ttyname(self.slave)
        self.data = b""

    def wait_for(self, needle, timeout=15):
        end = time.time() + timeout
        while needle not in self.data and time.time() < end:
            ready, _, _ = select.select([self.master], [], [], 0.2)
            if ready:
                self.data += os.read(self.master, 65536)
        return needle in self.data

    def close(self):
        os.close(self.master)
        os.close(self.slave)


@pytest.fixture
def device(cleanup):
    d = Device()
    cleanup.append(d)
    return d


def door_env(tmp_path, device):
    env = dict(os.environ, VESTRA_COM1=device.path, WIREKIN_CONSOLE="none",
               WIREKIN_LOCK_DIR=str(tmp_path / "lock"))
    return env


def lock_file(tmp_path, device):
    return tmp_path / "lock" / ("LCK.." + device.path[len("/dev/"):].replace("/", "_"))


def run_door(tmp_path, device):
    return subprocess.run([SPEEDPROBE], cwd=str(tmp_path), env=door_env(tmp_path, device),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=30)


@pytest.fixture
def door_dir(tmp_path):
    make_door_dir(tmp_path, ("LOGFILE door.log",))
    (tmp_path / "lock").mkdir()
    return tmp_path


def test_second_door_on_the_device_is_refused_naming_the_holder(door_dir, device):
    first = subprocess.Popen([SPEEDPROBE], cwd=str(door_dir), env=door_env(door_dir, device),
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        assert device.wait_for(MENU_END), device.data
        lock = lock_file(door_dir, device)
        assert lock.read_bytes() == b"%10d\n" % first.pid
        second = run_door(door_dir, device)
        assert second.returncode == 0
        err = second.stderr.decode()
        assert f"{device.path} is in use by process {first.pid}" in err, err
        assert first.poll() is None  # the holder goes on
        assert lock.read_bytes() == b"%10d\n" % first.pid
        device.data = b""
        os.write(device.master, b"0")
        assert first.wait(timeout=20) == 0
    finally:
        if first.poll() is None:
            first.kill()
            first.wait()
    assert not lock.exists()


def test_a_holder_without_a_lock_file_is_another_process(door_dir, device):
    holder = os.open(device.path, os.O_RDWR | os.O_NOCTTY)
    try:
        fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)
        door = run_door(door_dir, device)
    finally:
        os.close(holder)
    err = door.stderr.decode()
    assert f"{device.path} is in use by another process" in err, err
    assert not lock_file(door_dir, device).exists()


def test_a_stale_lock_file_is_taken_over(door_dir, device):
    gone = subprocess.Popen(["true"])
    gone.wait()
    lock = lock_file(door_dir, device)
    lock.write_bytes(b"%10d\n" % gone.pid)
    door = subprocess.Popen([SPEEDPROBE], cwd=str(door_dir), env=door_env(door_dir, device),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    try:
        assert device.wait_for(MENU_END), device.data
        assert lock.read_bytes() == b"%10d\n" % door.pid
        os.write(device.master, b"0")
        assert door.wait(timeout=20) == 0
    finally:
        if door.poll() is None:
            door.kill()
            door.wait()
    assert door.stderr.read() == b""
    assert not lock.exists()


def test_a_live_lock_file_of_another_program_refuses_the_door(door_dir, device):
    """A program that keeps only the lock file (no flock) still holds the line."""
    lock = lock_file(door_dir, device)
    lock.write_bytes(b"%10d\n" % os.getpid())
    door = run_door(door_dir, device)
    err = door.stderr.decode()
    assert f"{device.path} is in use by process {os.getpid()}" in err, err
    assert lock.read_bytes() == b"%10d\n" % os.getpid()  # not ours to remove


@pytest.mark.parametrize("ending", ["SIGTERM", "SIGHUP", "SIGQUIT"])
def test_the_lock_file_goes_at_every_ending(door_dir, device, ending):
    door = subprocess.Popen([SPEEDPROBE], cwd=str(door_dir), env=door_env(door_dir, device),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        assert device.wait_for(MENU_END), device.data
        lock = lock_file(door_dir, device)
        assert lock.exists()
        door.send_signal(getattr(signal, ending))
        door.wait(timeout=20)
    finally:
        if door.poll() is None:
            door.kill()
            door.wait()
    assert not lock.exists()
