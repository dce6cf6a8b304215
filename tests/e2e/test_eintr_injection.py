"""A signal that interrupts a file call never fails a save or cuts a listing
short: under strace, EINTR is injected into each call on the game's files in
turn (every sync, rename, link, open, directory read, read and write one run
makes on them), and each run still ends normally with every file written
whole: speedprobe's CONFIG.FIL, annexer's search, configuration and install,
groupconv's GROUPS.NEW."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))

from e2e_tools import convert_group, old_group_record  # noqa: E402
from harness import program  # noqa: E402
from test_annexer import THREE_QUESTIONS, setup_record  # noqa: E402

STRACE = shutil.which("strace")
FILE_CALLS = ["fsync", "fdatasync", "rename", "renameat", "renameat2", "linkat", "getdents64",
              "read", "write", "pread64", "pwrite64", "openat", "unlinkat"]
CALL_LINE = re.compile(r"^\d+\s+(\w+)\(")
pytestmark = pytest.mark.skipif(STRACE is None, reason="strace is not installed")


def strace_works():
    if STRACE is None:
        return False
    return subprocess.run([STRACE, "-qq", "-o", "/dev/null", "true"]).returncode == 0


class Scenario:
    """One run of a program in a fresh directory tree: its files laid out by
    `prepare`, its keys on standard input, its results read by `check`."""

    def __init__(self, name, argv, keys, prepare, check, cwd="", env=None):
        self.name, self.argv, self.keys = name, argv, keys
        self.prepare, self.check, self.cwd, self.env = prepare, check, cwd, env or {}

    def run(self, root, strace_args):
        self.prepare(root)
        env = dict(os.environ, **{k: v.format(root=root) for k, v in self.env.items()})
        env.pop("WIREKIN_CONSOLE", None)
        # The leak checker of a sanitizer build cannot run under a tracer.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        return subprocess.run([STRACE, "-f", "-qq", *strace_args, *self.argv],
                              cwd=os.path.join(root, self.cwd), env=env, input=self.keys,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)


def file_calls(trace, root):
    """(call, n) for each call of the trace on a file below root: the n-th
    call of that name in the run."""
    seen, found = {}, []
    for line in trace.splitlines():
        m = CALL_LINE.match(line)
        if not m:
            continue
        call = m.group(1)
        seen[call] = seen.get(call, 0) + 1
        if root in line:
            found.append((call, seen[call]))
    return found


# ---------------------------------------------------------------------------
# The programs' saves


def speedprobe_prepare(root):
    for name in ("WIREKIN.CTL", "DISPLAY.DAT"):
        shutil.copy(os.path.join(ROOT, "examples", name), os.path.join(root, name))


def speedprobe_check(root):
    with open(os.path.join(root, "CONFIG.FIL"), "rb") as f:
        assert f.read() == b"1\r\n"
    assert sorted(os.listdir(root)) == ["CONFIG.FIL", "DISPLAY.DAT", "WIREKIN.CTL"]


IGMDATA = b"@C:\\X\\OTHER.EXE *N*\r\n@Other\r\n\x1a"


def annexer_prepare(root):
    for d in ("drive/A", "drive/GAMES/WK", "drive/DOORS/QUEST", "work", "empty"):
        os.makedirs(os.path.join(root, d), exist_ok=True)
    for exe in ("drive/A/WIREKIN.EXE", "drive/GAMES/WK/WIREKIN.EXE",
                "drive/DOORS/QUEST/QUEST.EXE"):
        open(os.path.join(root, exe), "wb").close()
    with open(os.path.join(root, "drive/GAMES/WK/IGMDATA.DAT"), "wb") as f:
        f.write(IGMDATA)
    with open(os.path.join(root, "work/ANNEXER.DAT"), "wb") as f:
        f.write(setup_record(THREE_QUESTIONS))


def annexer_check(root):
    game = os.path.join(root, "drive/GAMES/WK")
    with open(os.path.join(game, "QUEST.CFG"), "rb") as f:
        assert f.read() == b"D:\\GAMES\\WK\\\r\nD:\\doors\\QUEST\\\r\nabc\r\n"
    with open(os.path.join(game, "IGMDATA.DAT"), "rb") as f:
        assert f.read() == IGMDATA[:-1] + b"@D:\\doors\\QUEST\\QUEST.EXE *P*\r\n@Quest\r\n"
    assert sorted(os.listdir(game)) == ["IGMDATA.DAT", "QUEST.CFG", "WIREKIN.EXE"]


RECORDS = [old_group_record(v, seed=i) for i, v in enumerate([-1.5, 0.0, 2.5, 1e-45])]


def groupconv_prepare(root):
    with open(os.path.join(root, "GROUPS.DAT"), "wb") as f:
        f.write(b"".join(RECORDS))


def groupconv_check(root):
    with open(os.path.join(root, "GROUPS.NEW"), "rb") as f:
        assert f.read() == b"".join(convert_group(r) for r in RECORDS)
    assert sorted(os.listdir(root)) == ["GROUPS.DAT", "GROUPS.NEW"]


SCENARIOS = [
    # The local login (Enter: the sysop), 57600 baud, size 20, modifier 1, save, quit.
    Scenario("speedprobe", [program("speedprobe")], b"\r920\r1\rY0", speedprobe_prepare,
             speedprobe_check),
    Scenario("speedprobe-named-temporary", [program("speedprobe")], b"\r920\r1\rY0",
             speedprobe_prepare, speedprobe_check, env={"WIREKIN_NAMED_TEMPS": "1"}),
    # Setup: the game found on drive D (the second find), the IGM below
    # D:\doors, a name, saved; then install, a key, quit.
    Scenario("annexer", [program("annexer")], b"sD:\rnyD:\\doors\rYabc\rYi Q", annexer_prepare,
             annexer_check, cwd="work", env={"WIREKIN_DRIVES": "D={root}/drive;E={root}/empty"}),
    Scenario("groupconv", [program("groupconv")], b"", groupconv_prepare, groupconv_check),
]


@pytest.mark.parametrize("scenario", SCENARIOS, ids=lambda s: s.name)
def test_eintr_on_every_file_call_still_saves(scenario):
    if not strace_works():
        pytest.skip("strace cannot trace here")
    trace_set = "trace=" + ",".join(FILE_CALLS)
    with tempfile.TemporaryDirectory() as root:
        log = os.path.join(root, "..", os.path.basename(root) + ".trace")
        done = scenario.run(root, ["-y", "-o", log, "-e", trace_set])
        assert done.returncode == 0, done.stderr
        scenario.check(root)
        with open(log) as f:
            calls = file_calls(f.read(), root)
        os.remove(log)
    kinds = {call for call, _ in calls}
    assert {"openat", "write"} <= kinds, calls
    if scenario.name != "annexer":
        assert {"fdatasync", "renameat", "fsync"} <= kinds, calls
    else:
        assert "getdents64" in kinds, calls
    for call, n in calls:
        with tempfile.TemporaryDirectory() as root:
            log = os.path.join(root, "..", os.path.basename(root) + ".trace")
            done = scenario.run(root, ["-y", "-o", log, "-e", "trace=" + call,
                                       "-e", f"inject={call}:error=EINTR:when={n}"])
            with open(log) as f:
                trace = f.read()
            os.remove(log)
            injected = [line for line in trace.splitlines() if "(INJECTED)" in line]
            where = f"EINTR on {call} #{n}: {injected}"
            assert len(injected) == 1 and root in injected[0], where
            assert done.returncode == 0, where + done.stderr.decode("latin-1")
            scenario.check(root)
