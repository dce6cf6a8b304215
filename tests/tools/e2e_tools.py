"""Shared ground of the tools' black-box tests: generated game records, the
built programs, and a pseudo-terminal runner with a pyte screen that also
records `stty -g` before and after the program and its exit code."""
import os
import shlex
import struct
import subprocess
import time

import pexpect
import pyte

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

PLAYER_SIZE = 4347
OLD_GROUP_SIZE = 106
GROUP_SIZE = 107


def program(name):
    bin_dir = os.environ.get("WIREKIN_BIN", os.path.join(ROOT, "build", "bin"))
    return os.path.join(bin_dir, name)


def player_record(name, match_length=None, seed=1):
    """A PLAYER.DAT record: pattern bytes everywhere, the name from offset 62."""
    if isinstance(name, str):
        name = name.encode("latin-1")
    rec = bytearray(((i * 31 + seed * 17) % 251 + 1) for i in range(PLAYER_SIZE))
    rec = bytearray(b if b != 0x20 else 0x21 for b in rec)
    rec[61] = len(name) & 0xFF
    rec[62:62 + len(name)] = name
    rec[4340] = 0
    ml = len(name) if match_length is None else match_length
    rec[4342:4344] = struct.pack("<h", ml)
    return bytes(rec)


def deleted(record):
    rec = bytearray(record)
    rec[62:82] = b" " * 20
    rec[4340] = 1
    return bytes(rec)


def old_group_record(real, seed=1):
    rec = bytearray(((i * 13 + seed * 29) % 256) for i in range(OLD_GROUP_SIZE))
    rec[52:56] = real if isinstance(real, bytes) else struct.pack("<f", real)
    return bytes(rec)


def convert_group(old):
    """The conversion as the tool must do it, for comparing bytes."""
    (value,) = struct.unpack("<f", old[52:56])
    real = old[52:56] if value >= 0.0 else b"\0\0\0\0"
    return old[:52] + real + old[56:106] + b"\0"


def run_plain(name, cwd, stdin=b"", env=None):
    """Runs a tool with pipes (the plain console); returns the finished process."""
    full = dict(os.environ)
    full.pop("WIREKIN_CONSOLE", None)
    full.update(env or {})
    return subprocess.run([program(name)], cwd=cwd, input=stdin, capture_output=True,
                          env=full, timeout=60)


class PtyRun:
    """A tool in an 80x25 pseudo-terminal, started from a shell that saves
    the terminal modes before and after it and the tool's exit code."""

    def __init__(self, name, cwd, env=None):
        self.cwd = str(cwd)
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.ByteStream(self.screen)
        script = ("trap : INT; stty -g > .stty-before; %s; echo $? > .rc; stty -g > .stty-after"
                  % shlex.quote(program(name)))
        full = dict(os.environ)
        full.pop("WIREKIN_CONSOLE", None)
        full.update({"TERM": "xterm-256color"})
        full.update(env or {})
        self.child = pexpect.spawn("/bin/sh", ["-c", script], cwd=self.cwd, env=full,
                                   dimensions=(25, 80))

    def pump(self, timeout=0.1):
        try:
            self.stream.feed(self.child.read_nonblocking(65536, timeout=timeout))
        except pexpect.TIMEOUT:
            pass
        except pexpect.EOF:
            return False
        return True

    def wait_for(self, text, timeout=10):
        end = time.time() + timeout
        while time.time() < end:
            if any(text in line for line in self.screen.display):
                return
            if not self.pump():
                break
        raise AssertionError("%r not on screen:\n%s" % (text, "\n".join(self.screen.display)))

    def send(self, data):
        self.child.send(data)

    def finish(self, timeout=20):
        """Waits for the end; returns the tool's exit code."""
        end = time.time() + timeout
        while time.time() < end and self.pump():
            pass
        self.child.close()
        with open(os.path.join(self.cwd, ".rc")) as f:
            return int(f.read())

    def modes_kept(self):
        with open(os.path.join(self.cwd, ".stty-before")) as before, \
                open(os.path.join(self.cwd, ".stty-after")) as after:
            return before.read() == after.read()

    def rows(self):
        return [line.rstrip() for line in self.screen.display]


def in_order(text, parts):
    """True when every part occurs in text, each after the one before."""
    at = 0
    for part in parts:
        found = text.find(part, at)
        if found < 0:
            return False
        at = found + len(part)
    return True


def make_read_only(path):
    os.chmod(path, 0o444)
    if os.geteuid() == 0:
        subprocess.run(["chattr", "+i", str(path)], check=False, capture_output=True)


def make_writable(path):
    if os.geteuid() == 0:
        subprocess.run(["chattr", "-i", str(path)], check=False, capture_output=True)
    os.chmod(path, 0o644)
