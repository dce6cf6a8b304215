"""A local session needs a local screen.

A session that the drop file (or the login) makes local is played on the
local screen alone. When a stdio line took standard input and output, or
neither is a terminal and no script types the keys, nobody could ever see or
answer it: start-up ends with one line on standard error naming the drop
file, exit code 0 as for every drop-file failure, and an end line in the log.
"""

import os
import subprocess

import pytest

from test_remote import SPEEDPROBE, make_door_dir


def run_door(path, env_extra, stdin=subprocess.DEVNULL):
    env = dict(os.environ, **env_extra)
    env.pop("WIREKIN_CONSOLE", None)
    return subprocess.run([SPEEDPROBE], cwd=str(path), env=env, stdin=stdin, capture_output=True,
                          timeout=30)


def end_line(path):
    return (path / "door.log").read_text().splitlines()[-1]


@pytest.mark.parametrize("door_sys, detail", [
    ("COM0:", "DOOR.SYS describes a local session (COM0:)"),
    ("", "DOOR.SYS describes a local session (COM0:)"),
    ("garbled", "DOOR.SYS describes a local session (COM0:)"),
], ids=["com0", "empty", "garbled"])
@pytest.mark.parametrize("line", ["stdio", "stdio,telnet"])
def test_a_local_drop_file_on_a_stdio_line_ends_the_start_up(tmp_path, door_sys, detail, line):
    make_door_dir(tmp_path, ["LOGFILE door.log"], port=door_sys)
    if not door_sys:
        (tmp_path / "DOOR.SYS").write_bytes(b"")
    done = run_door(tmp_path, {"VESTRA_COM1": line})
    assert done.returncode == 0
    assert done.stderr.decode().splitlines() == [
        f"speedprobe: ERROR: {detail} but there is no local screen"]
    assert done.stdout == b""  # nothing reaches the caller
    assert end_line(tmp_path).endswith(
        f" end start-up failed: {detail} but there is no local screen, exit code 0,"
        " 0 minutes used")


def test_the_local_login_on_a_stdio_line_asks_nobody(tmp_path):
    (tmp_path / "WIREKIN.CTL").write_bytes(b"BBSTYPE LOCAL\r\nLOGFILE door.log\r\n")
    done = run_door(tmp_path, {"VESTRA_COM1": "stdio"})
    assert done.returncode == 0
    assert done.stderr.decode().splitlines() == [
        "speedprobe: ERROR: The local login is a local session but there is no local screen"]
    assert b"Please enter your name" not in done.stdout
    assert " end start-up failed: The local login is a local session" in end_line(tmp_path)


def test_a_local_session_with_no_terminal_and_no_keys_ends_the_start_up(tmp_path):
    """Standard input /dev/null and output to a pipe, as some boards start a
    door: neither is a terminal, and no script types the keys."""
    make_door_dir(tmp_path, ["LOGFILE door.log"], port="COM0:")
    done = run_door(tmp_path, {})
    assert done.returncode == 0
    assert done.stderr.decode().splitlines() == [
        "speedprobe: ERROR: DOOR.SYS describes a local session (COM0:) but there is no local"
        " screen"]
    assert "no local screen" in end_line(tmp_path)


def test_keys_from_a_script_are_a_local_keyboard(tmp_path):
    """Batch use: keys from a pipe on standard input still run a local
    session on the plain console."""
    make_door_dir(tmp_path, ["LOGFILE door.log"], port="COM0:")
    env = dict(os.environ)
    env.pop("WIREKIN_CONSOLE", None)
    done = subprocess.run([SPEEDPROBE], cwd=str(tmp_path), input=b"0", capture_output=True,
                          timeout=30, env=env)
    assert done.returncode == 0
    assert b"(0) Quit" in done.stdout
    assert end_line(tmp_path).endswith(" end normal, exit code 0, 0 minutes used")
