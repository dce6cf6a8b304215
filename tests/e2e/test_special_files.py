"""A FIFO, /dev/zero or a directory where the game keeps a data file: the
programs end with the run-time error report of error 5 (or, for the files
the programs only look for, behave as if it were missing), and never block,
abort or write without end. Run with pipes, each bounded by a timeout."""
import os
import pathlib
import shutil
import subprocess

import pytest

from harness import program
from test_annexer import setup_record

HERE = pathlib.Path(__file__).resolve().parent
EXAMPLES = HERE.parent.parent / "examples"
SPEED_KEYS = b"\r9\n5000\n3\ny0"  # local login, 57600, size, modifier, save, quit

# program, where the file lies ("work" or "game"), its name, keys typed,
# exit code, and the text standard error or output must hold.
CASES = [
    ("groupconv", "work", "GROUPS.DAT", b"", 5, "Runtime error 5 at GROUPS.DAT (open)."),
    ("groupconv", "work", "GROUPS.NEW", b"", 5, "Runtime error 5 at GROUPS.NEW (create)."),
    ("playerdel", "work", "PLAYER.DAT", b"SMITH\r", 5, "Runtime error 5 at PLAYER.DAT (open)."),
    ("annexer", "game", "IGMDATA.DAT", b"UD:\rY", 5,
     "Runtime error 5 at D:\\GAMES\\WK\\IGMDATA.DAT (open)."),
    ("annexer", "game", "QUEST.CFG", b"SD:\rYY", 5,
     "Runtime error 5 at D:\\GAMES\\WK\\QUEST.CFG (create)."),
    # Only looked for: one that does not open counts as missing.
    ("annexer", "work", "ANNEXER.DAT", b" ", 0, "ANNEXER.DAT file not found"),
    ("speedprobe", "work", "CONFIG.FIL", SPEED_KEYS, 5, "Runtime error 5 at CONFIG.FIL (create)."),
    ("speedprobe", "work", "DISPLAY.DAT", SPEED_KEYS, 0, "(0) Quit"),
    ("speedprobe", "work", "WIREKIN.CTL", b"", 0, "WIREKIN.CTL, is missing!"),
]
KINDS = ["fifo", "dev-zero", "directory"]


def put_special(path, kind):
    if path.exists() or path.is_symlink():
        path.unlink()
    if kind == "fifo":
        os.mkfifo(path)
    elif kind == "dev-zero":
        path.symlink_to("/dev/zero")
    else:
        path.mkdir()


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("prog,where,name,keys,code,text", CASES,
                         ids=["%s-%s" % (c[0], c[2]) for c in CASES])
def test_special_file_in_place_of_a_data_file(tmp_path, prog, where, name, keys, code, text,
                                              kind):
    game = tmp_path / "drive" / "GAMES" / "WK"
    game.mkdir(parents=True)
    (game / "WIREKIN.EXE").write_bytes(b"")
    (game / "IGMDATA.DAT").write_bytes(b"@C:\\OTHER\\OTHER.EXE\r\n@Other\r\n")
    work = tmp_path / "work"
    work.mkdir()
    (work / "ANNEXER.DAT").write_bytes(setup_record([("Game dir", 1)]))
    (work / "GROUPS.DAT").write_bytes(bytes(106 * 3))
    (work / "PLAYER.DAT").write_bytes(bytes(4347))
    for example in ("WIREKIN.CTL", "DISPLAY.DAT"):
        shutil.copy(EXAMPLES / example, work / example)
    put_special((game if where == "game" else work) / name, kind)
    before = {p: sorted(os.listdir(p)) for p in (game, work)}
    env = dict(os.environ, WIREKIN_DRIVES="D=%s" % (tmp_path / "drive"))
    env.pop("WIREKIN_CONSOLE", None)
    done = subprocess.run([program(prog)], cwd=work, input=keys, capture_output=True, env=env,
                          timeout=30)
    assert done.returncode == code, done.stderr
    seen = done.stdout.decode("utf-8", "replace") + done.stderr.decode("utf-8", "replace")
    assert text in seen
    after = {p: sorted(os.listdir(p)) for p in (game, work)}
    made = ["CONFIG.FIL"] if name == "DISPLAY.DAT" else []  # the one run that saves
    assert after[game] == before[game]
    assert after[work] == sorted(set(before[work]) | set(made))  # no temporary left behind
