"""Texts from files and callers printed outside the console model: `--check`
values and the run-time error report on standard error show control
characters in caret form, so a name holding OSC, CSI, BEL or NUL never acts
on the sysop's terminal. Bytes 80h and above stay as they are."""
import os
import shutil
import subprocess

from harness import Session, program
from test_annexer import setup_record

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(os.path.dirname(os.path.dirname(HERE)), "examples")

OSC = b"\x1b]0;owned\x07"
CSI = b"\x1b[?1049h"  # the alternate screen: the programs themselves never ask for it
HOSTILE = b"Jane" + OSC + CSI + b"\x00\x82X"


def caret(data):
    """The caret form the programs show: ^@ to ^_ and ^? for the controls."""
    return b"".join(b"^" + bytes([c ^ 0x40]) if c < 0x20 or c == 0x7F else bytes([c])
                    for c in data)


DOOR_SYS = [b"COM0:", b"0", b"8", b"1", b"38400", b"Y", b"Y", b"Y", b"Y", HOSTILE + b" Caller",
            b"Town", b"555", b"555", b"secret", b"100", b"1", b"01/01/99", b"3600", b"60", b"GR"]


def plain_env(**extra):
    env = dict(os.environ, **extra)
    env.pop("WIREKIN_CONSOLE", None)
    return env


def no_raw_controls(data):
    return b"\x1b" not in data and b"\x07" not in data and b"\x00" not in data


def door_game(tmp_path):
    for name in ("WIREKIN.CTL", "DISPLAY.DAT"):
        shutil.copy(os.path.join(EXAMPLES, name), tmp_path / name)
    ctl = (tmp_path / "WIREKIN.CTL").read_bytes()
    ctl = ctl.replace(b"BBSTYPE LOCAL", b"BBSTYPE DOORSYS")
    ctl = ctl.replace(b"BBSNAME The Lantern Yard BBS", b"BBSNAME Yard" + CSI + b"\x07")
    (tmp_path / "WIREKIN.CTL").write_bytes(ctl)
    (tmp_path / "DOOR.SYS").write_bytes(b"".join(line + b"\r\n" for line in DOOR_SYS))
    return tmp_path


def test_check_shows_hostile_drop_file_values_visibly(tmp_path):
    game = door_game(tmp_path)
    done = subprocess.run([program("speedprobe"), "--check"], cwd=game, capture_output=True,
                          env=plain_env(), timeout=30)
    assert done.returncode == 0
    assert no_raw_controls(done.stdout)
    fields = dict(line.split(": ", 1) for line in done.stdout.decode("latin-1").splitlines()
                  if ": " in line)
    # The drop-file reader keeps names in capitals.
    assert fields["user_first_name"] == caret(HOSTILE.upper()).decode("latin-1")
    assert fields["bbs_name"] == "Yard^[[?1049h^G"
    # On a terminal: the console's own drawing comes first, the report after
    # it; no byte of the names acts on the terminal.
    with Session([program("speedprobe"), "--check"], cwd=str(game)) as s:
        assert s.wait_exit(timeout=30) == 0
        out = s.program_output()
    assert OSC not in out and CSI not in out and b"\x00" not in out
    report = out[out.index(b"bbs_type: "):]
    assert no_raw_controls(report)


def test_runtime_error_report_shows_a_hostile_name_visibly(tmp_path):
    """The configuration file name from ANNEXER.DAT holds a NUL, so it is
    refused; the report repeats the name, in caret form, on the screen and
    on standard error."""
    name = OSC + CSI + b"\x00X.CFG"
    record = bytearray(setup_record([("Name", 3)]))
    record[378:378 + 256] = bytes([len(name)]) + name + bytes(255 - len(name))
    (tmp_path / "ANNEXER.DAT").write_bytes(bytes(record))
    report = "Runtime error 3 at ^[]0;owned^G^[[?1049h^@X.CFG (create)."
    done = subprocess.run([program("annexer")], cwd=tmp_path, input=b"SSysop\rY",
                          capture_output=True, env=plain_env(), timeout=30)
    assert done.returncode == 3
    assert done.stderr.decode("latin-1") == report + "\n"
    assert report in done.stdout.decode("utf-8", "replace")
    assert os.listdir(tmp_path) == ["ANNEXER.DAT"]
    with Session([program("annexer")], cwd=str(tmp_path)) as s:
        s.wait_for_text("{Q}uit Annexer")
        s.send("S")
        s.wait_for_text("Name: ")
        s.send("Sysop\r")
        s.wait_for_text("(Y/N)")
        s.send("Y")
        assert s.wait_exit(timeout=30) == 3
        out = s.program_output()
        assert s.stty_after == s.stty_before
    assert OSC not in out and CSI not in out and b"\x00" not in out
    assert out.count(report.encode("latin-1")) == 2  # on the screen, then on standard error
    # The console sounds the name's BEL once, as its model does for a BEL
    # written on the save question; the two reports add none.
    assert out.count(b"\x07") == 1
