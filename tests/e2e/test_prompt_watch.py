"""The speed test's number prompts read only the local keyboard, yet the node
is freed there as at any key wait: the caller hanging up or IDLETIME ends the
door, for a caller on a socket (the sysop's console a terminal) and for one
on standard input and output (the console headless); the sysop typing keeps
the door alive however long the answer takes."""

import os
import subprocess
import time

import pytest

from test_remote import (CARRIER_TEXT, MENU_END, SPEEDPROBE, expect_carrier_end, make_door_dir,
                         start_listen)

SIZE_PROMPT = b"How big of file do you want to test"
MODIFIER_PROMPT = b"what do you want to use"


def idle_text(seconds):
    return f"No input for {seconds} seconds, returning to BBS.".encode()


def socket_caller_at_size_prompt(tmp_path, cleanup, ctl_lines=()):
    door, caller = start_listen(tmp_path, ctl_lines)
    cleanup += [door, caller]
    assert caller.wait_for(MENU_END, door=door), caller.data
    caller.send("4")
    assert caller.wait_for(SIZE_PROMPT, door=door), caller.data
    assert door.wait_for(SIZE_PROMPT)
    return door, caller


class StdioCaller:
    """The door with its line on standard input and output (pipes), as a
    board that runs doors over stdio starts it."""

    def __init__(self, cwd):
        env = dict(os.environ, VESTRA_COM1="stdio")
        env.pop("WIREKIN_CONSOLE", None)
        self.proc = subprocess.Popen([SPEEDPROBE], cwd=str(cwd), env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.sent = b""

    def wait_for(self, needle, timeout=20):
        end = time.monotonic() + timeout
        while needle not in self.sent and time.monotonic() < end:
            data = os.read(self.proc.stdout.fileno(), 4096)
            if not data:
                break
            self.sent += data
        return needle in self.sent

    def send(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        for f in (self.proc.stdin, self.proc.stdout):
            try:
                f.close()
            except OSError:
                pass


@pytest.mark.parametrize("typed_first", [b"", b"xyz"])
def test_socket_caller_hanging_up_at_the_size_prompt_ends_the_door(tmp_path, cleanup,
                                                                    typed_first):
    """Keys the caller typed at the prompt stay unread and do not hide the
    hang-up behind them."""
    door, caller = socket_caller_at_size_prompt(tmp_path, cleanup)
    if typed_first:
        caller.send(typed_first)
    caller.close()
    expect_carrier_end(door)


def test_idletime_at_the_size_prompt_socket_caller(tmp_path, cleanup):
    door, caller = socket_caller_at_size_prompt(tmp_path, cleanup, ("IDLETIME 2",))
    caller.send("123")  # the caller's keys are not the sysop's: they do not count
    assert caller.wait_for(idle_text(2), timeout=20, door=door), caller.data
    assert door.finish() == 0
    assert door.terminal_restored()
    assert CARRIER_TEXT not in door.text()


def test_sysop_typing_at_the_prompt_restarts_the_idle_count(tmp_path, cleanup):
    """Key after key, for twice IDLETIME in all: the answer is taken."""
    door, caller = socket_caller_at_size_prompt(tmp_path, cleanup, ("IDLETIME 2",))
    end = time.monotonic() + 4.5
    while time.monotonic() < end:
        door.type("1")
        pause = time.monotonic() + 0.4
        while time.monotonic() < pause:
            door.pump(pause - time.monotonic())
    assert door.proc.poll() is None, door.text()
    door.type("\r")
    assert caller.wait_for(MODIFIER_PROMPT, timeout=20, door=door), caller.data
    assert idle_text(2) not in caller.data
    caller.close()
    expect_carrier_end(door)


def test_idletime_at_the_size_prompt_stdio_caller(tmp_path, cleanup):
    stdio = StdioCaller(make_door_dir(tmp_path, ("IDLETIME 2",)))
    cleanup.append(stdio)
    assert stdio.wait_for(MENU_END)
    stdio.send(b"4")
    assert stdio.wait_for(SIZE_PROMPT)
    stdio.send(b"500000\r")  # never the answer: the prompt reads the local keyboard
    assert stdio.wait_for(idle_text(2))
    assert stdio.proc.wait(20) == 0


def test_stdio_caller_hanging_up_at_the_size_prompt_ends_the_door(tmp_path, cleanup):
    stdio = StdioCaller(make_door_dir(tmp_path))
    cleanup.append(stdio)
    assert stdio.wait_for(MENU_END)
    stdio.send(b"4")
    assert stdio.wait_for(SIZE_PROMPT)
    stdio.proc.stdin.close()
    assert stdio.proc.wait(20) == 0
