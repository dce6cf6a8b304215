"""What a sysop is told about the control file and the drop file: a keyword
nothing reads is named once per line with its line number (standard error,
the door log, --check) while the settings stay as the file's rules give
them; a control file that exists but cannot be read says why; and the log
names the drop file by its path on disk."""
import os
import re
import subprocess

import pytest

from harness import Session
from test_remote import SPEEDPROBE, make_door_dir

TYPO_CTL = ["BBSTPYE DOOR32", "LOGFILE door.log", "MAXTIME 30", "IDLETIME 300",
            "ATTACH ON", "ATTACHDIR attach", "  ;MAXTIME 10", "BBSTYPE\tDOORSYS", "STATUS ON"]
WARNINGS = [
    "WIREKIN.CTL line 1: unknown keyword BBSTPYE, line ignored",
    "WIREKIN.CTL line 7: unknown keyword ;MAXTIME, line ignored",
    "WIREKIN.CTL line 8: unknown keyword BBSTYPE^IDOORSYS, line ignored",
]


def write_ctl(path, lines):
    (path / "WIREKIN.CTL").write_bytes(("\r\n".join(lines) + "\r\n").encode())


def run(cwd, *args, console="none"):
    env = dict(os.environ, WIREKIN_CONSOLE=console)
    # Keys from an empty pipe: the plain console has a keyboard that ends at once.
    return subprocess.run([SPEEDPROBE, *args], cwd=str(cwd), env=env, input=b"",
                          capture_output=True, timeout=30)


def test_unknown_keywords_are_told_once_per_line(tmp_path):
    """The door runs (a system login, /F) and ends at the end of its input
    (the Break key of a plain console); each unknown
    line is one stderr line and one log line; the kit's own additions
    (LOGFILE, IDLETIME, ATTACH, ATTACHDIR) are not unknown."""
    write_ctl(tmp_path, TYPO_CTL)
    door = run(tmp_path, "/F", console="plain")
    assert door.returncode == 255
    assert door.stderr.decode().splitlines() == ["speedprobe: WARNING: " + w for w in WARNINGS]
    logged = [l.split(" ", 3)[3] for l in (tmp_path / "door.log").read_text().splitlines()]
    assert logged[:3] == ["warning " + w.replace("^I", "?") for w in WARNINGS]
    assert logged[3].startswith("start speedprobe")


def test_check_lists_them_and_keeps_every_setting(tmp_path):
    """--check adds one "warning:" line per unknown line at its end; every
    other line is what the same file gives without the warnings."""
    write_ctl(tmp_path, TYPO_CTL)
    check = run(tmp_path, "--check", "/F")
    out = check.stdout.decode().splitlines()
    assert out[-3:] == ["warning: " + w for w in WARNINGS]
    fields = dict(l.split(": ", 1) for l in out[1:-3])
    assert fields["bbs_type"] == "0" and fields["max_time"] == "30"  # the typo left LOCAL
    assert fields["idle_time"] == "300" and fields["status_line_on"] == "1"
    # The last unknown line fills the hook's fields, as the file's rules say.
    assert fields["ctl_custom_keyword"] == "BBSTYPE^IDOORSYS"
    # A clean file gives the same lines, only without warnings.
    write_ctl(tmp_path, ["LOGFILE door.log", "MAXTIME 30", "IDLETIME 300", "BBSTYPE\tDOORSYS"])
    clean = run(tmp_path, "--check", "/F").stdout.decode().splitlines()
    assert [l for l in clean if not l.startswith("warning: ")] == out[:-3]


def test_terminal_console_tells_them_after_the_screen_is_given_back(tmp_path):
    write_ctl(tmp_path, ["BBSTPYE DOOR32"])
    with Session([SPEEDPROBE, "/F"], cwd=tmp_path) as s:
        s.wait_for_text("THIS IS NOT A DOOR!", timeout=10)
        out = s.program_output()
        assert b"unknown keyword" not in out  # nothing drawn over the screen
        s.send("0")
        assert s.wait_exit(timeout=15) == 0
        out = s.program_output()
        warning = out.index(b"speedprobe: WARNING: WIREKIN.CTL line 1: unknown keyword BBSTPYE")
        assert b"\x1b" not in out[warning:]  # the console had finished drawing
        assert s.stty_before == s.stty_after


@pytest.mark.parametrize("vestra", [False, True], ids=["no-fallback", "fallback-unreadable"])
def test_unreadable_control_file_says_why(tmp_path, vestra):
    """A WIREKIN.CTL that is a directory (root reads any file) is not
    missing: the screen keeps the file's own words, standard error adds why
    each name did not open."""
    (tmp_path / "WIREKIN.CTL").mkdir()
    if vestra:
        (tmp_path / "vestra.ctl").mkdir()
    door = run(tmp_path)
    assert door.returncode == 0
    fallback = "access denied" if vestra else "file not found"
    assert door.stderr.decode().splitlines() == [
        "speedprobe: ERROR: Configuration file, WIREKIN.CTL, is missing! "
        f"(WIREKIN.CTL: access denied; vestra.ctl: {fallback})"]


def test_an_unreadable_file_falls_back_to_vestra_ctl(tmp_path):
    (tmp_path / "WIREKIN.CTL").mkdir()
    (tmp_path / "vestra.ctl").write_bytes(b"MAXTIME 12\r\n")
    out = run(tmp_path, "--check", "/F").stdout.decode().splitlines()
    assert out[0] == "vestra.ctl" and "max_time: 12" in out


@pytest.mark.parametrize("name, param_dir", [
    ("DOOR.SYS", "node1"), ("door.sys", "node1"), ("Door.Sys", "NODE1")])
def test_log_names_the_drop_file_as_it_is_on_disk(tmp_path, name, param_dir):
    node = tmp_path / "node1"
    node.mkdir()
    make_door_dir(tmp_path, ("LOGFILE door.log",))
    os.rename(tmp_path / "DOOR.SYS", node / name)
    env = dict(os.environ, VESTRA_COM1="stdio")
    subprocess.run([SPEEDPROBE, f"/P{tmp_path}/{param_dir}"], cwd=str(tmp_path), env=env,
                   input=b"0", capture_output=True, timeout=30)
    start = (tmp_path / "door.log").read_text().splitlines()[0]
    drop = re.search(r", drop file (.*)$", start).group(1)
    assert drop == str(node / name)
    assert os.path.isfile(drop)
