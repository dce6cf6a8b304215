"""LOGFILE never stops or kills the door: whatever it names (a FIFO with or
without a reader, a FIFO whose reader takes nothing, a directory, /dev/full,
a link to /dev/zero, a file the door may not write, a log at the file-size
limit), the door reaches its menu and ends normally, and a log that cannot be
opened is named once on standard error after the terminal is restored."""

import os
import shutil
import subprocess
import threading

import pytest

from harness import Session, program
from test_file_size_limit import LIMITED
from test_remote import make_door_dir

MENU_END = "(0) Quit"
OPEN_FAILED = b"cannot open the door log"


def drop_privileges():
    """A prefix that runs the door without root's right to write any file."""
    if os.geteuid() != 0:
        return []
    setpriv = shutil.which("setpriv")
    if not setpriv:
        pytest.skip("running as root without setpriv")
    return [setpriv, "--bounding-set=-dac_override,-dac_read_search"]


class FifoReader:
    """A logger on a FIFO: opened before the door, reading until the door's end."""

    def __init__(self, path):
        self.fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        os.set_blocking(self.fd, True)
        self.data = b""
        self.thread = threading.Thread(target=self._read, daemon=True)

    def _read(self):
        # The test keeps a writer open, so the end of the door is no end of file.
        while b" end " not in self.data:
            chunk = os.read(self.fd, 4096)
            if not chunk:
                break
            self.data += chunk

    def close(self):
        os.close(self.fd)


def fifo_with_reader(log):
    os.mkfifo(log)
    reader = FifoReader(log)
    keep = os.open(log, os.O_WRONLY)  # a writer of ours, so EOF never ends the read early
    reader.thread.start()

    def finish():
        reader.thread.join(10)
        os.close(keep)
        reader.close()
        return reader.data
    return [], finish


def fifo_full(log):
    """A reader that takes nothing, behind a pipe already full: every log
    write would block."""
    os.mkfifo(log)
    reader = os.open(log, os.O_RDONLY | os.O_NONBLOCK)
    writer = os.open(log, os.O_WRONLY | os.O_NONBLOCK)
    try:
        while True:
            os.write(writer, b"x" * 4096)
    except BlockingIOError:
        pass

    def finish():
        os.close(writer)
        os.close(reader)
    return [], finish


def at_size_limit(log):
    log.write_bytes(b"old line\n" * 512)  # 4608 bytes, past a 4 KiB limit
    return LIMITED, lambda: log.read_bytes()


def unwritable(log):
    log.write_bytes(b"old\n")
    log.chmod(0o444)
    return drop_privileges(), lambda: log.read_bytes()


def named(make):
    def setup(log):
        make(log)
        return [], lambda: None
    return setup


# name: (setup(log path) -> (argv prefix, finish() -> what the log holds), opened, expected)
CASES = {
    "FIFO without a reader": (named(os.mkfifo), False, None),
    "FIFO with a reader": (fifo_with_reader, True, "start and end"),
    "FIFO whose reader takes nothing": (fifo_full, True, None),
    "directory": (named(os.mkdir), False, None),
    "/dev/full": (named(lambda log: None), False, None),
    "link to /dev/zero": (named(lambda log: os.symlink("/dev/zero", log)), False, None),
    "unwritable file": (unwritable, False, b"old\n"),
    "at the file-size limit": (at_size_limit, True, b"old line\n" * 512),
}


@pytest.mark.parametrize("case", list(CASES))
def test_the_door_reaches_its_menu_and_ends_normally_whatever_the_log_is(tmp_path, case):
    setup, opened, expected = CASES[case]
    make_door_dir(tmp_path, port="COM0:")
    log = tmp_path / "door.log"
    target = "/dev/full" if case == "/dev/full" else str(log)
    ctl = (tmp_path / "WIREKIN.CTL").read_bytes() + f"LOGFILE {target}\r\n".encode()
    (tmp_path / "WIREKIN.CTL").write_bytes(ctl)
    prefix, finish = setup(log)
    with Session(prefix + [program("speedprobe")], cwd=tmp_path) as s:
        s.wait_for_text(MENU_END, timeout=15)
        s.send("0")
        assert s.wait_exit(timeout=15) == 0
        assert s.stty_before == s.stty_after
        reported = s.program_output().count(OPEN_FAILED)
    held = finish()
    assert reported == (0 if opened else 1), case
    if expected == "start and end":
        assert b" node 1 start speedprobe" in held and b" node 1 end normal, exit code 0" in held
    elif expected is not None:
        assert held == expected, case


def test_a_stdio_caller_at_the_file_size_limit_gets_the_menu(tmp_path):
    """With the caller on standard input and output the console takes no
    signals of its own; the log's first write still comes after SIGXFSZ is
    ignored, so the door serves the caller and ends as the caller quits."""
    make_door_dir(tmp_path)
    log = tmp_path / "door.log"
    log.write_bytes(b"old line\n" * 512)
    ctl = (tmp_path / "WIREKIN.CTL").read_bytes() + f"LOGFILE {log}\r\n".encode()
    (tmp_path / "WIREKIN.CTL").write_bytes(ctl)
    env = dict(os.environ, VESTRA_COM1="stdio")
    proc = subprocess.Popen(LIMITED + [program("speedprobe")], cwd=tmp_path, env=env,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    try:
        seen = b""
        while MENU_END.encode() not in seen:
            chunk = proc.stdout.read1(65536)
            assert chunk, seen[-300:]
            seen += chunk
        proc.stdin.write(b"0")
        proc.stdin.flush()
        assert proc.wait(timeout=15) == 0
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    assert log.read_bytes() == b"old line\n" * 512
