"""Command-line options of the four programs: an unknown option ends the
program with a usage line on standard error and exit code 2 before any file
is touched; slash words and plain words stay parameters."""
import os
import shutil
import subprocess

import pytest

from harness import program

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
PROGRAMS = ["speedprobe", "annexer", "groupconv", "playerdel", "wirekin-attach"]

# Words that are options none of the programs knows, alone or after parameters.
UNKNOWN = [["-x"], ["--bogus"], ["/L", "-x"], ["3", "--bogus", "--help"], ["-"], ["--"],
           ["-\x1b[2J"]]


@pytest.fixture
def game(tmp_path):
    """A game directory with every file the programs read or write."""
    for name in ("DISPLAY.DAT", "GROUPS.DAT", "PLAYER.DAT", "WIREKIN.CTL"):
        shutil.copy(os.path.join(EXAMPLES, name), tmp_path)
    shutil.copy(os.path.join(EXAMPLES, "annexer", "ANNEXER.DAT"), tmp_path)
    return tmp_path


def snapshot(path):
    """Every file below path with its bytes and modification time."""
    out = {}
    for root, _, files in os.walk(path):
        for f in files:
            full = os.path.join(root, f)
            with open(full, "rb") as fh:
                out[os.path.relpath(full, path)] = (fh.read(), os.stat(full).st_mtime_ns)
    return out


def run(name, args, cwd, stdin=b""):
    env = dict(os.environ, WIREKIN_CONSOLE="plain")
    return subprocess.run([program(name)] + args, cwd=cwd, env=env, input=stdin,
                          capture_output=True, timeout=30)


@pytest.mark.parametrize("name", PROGRAMS)
@pytest.mark.parametrize("args", UNKNOWN, ids=repr)
def test_unknown_option_is_a_usage_error_and_touches_nothing(game, name, args):
    before = snapshot(game)
    done = run(name, args, game)
    assert done.returncode == 2
    assert done.stdout == b""
    err = done.stderr.decode("latin-1")
    assert f"{name}: unknown option" in err
    assert f"\nUsage: {name} " in err
    assert "\x1b" not in err, "control bytes of the word are shown escaped"
    assert snapshot(game) == before


@pytest.mark.parametrize("name", ["annexer", "groupconv", "playerdel"])
def test_check_is_speedprobes_own_option(game, name):
    assert run(name, ["--check"], game).returncode == 2


@pytest.mark.parametrize("name", PROGRAMS)
def test_help_and_version_answer_before_any_parameter(game, name):
    before = snapshot(game)
    version = run(name, ["/Q", "--version", "-x"], game)
    assert version.returncode == 0
    assert version.stdout.decode().startswith(f"{name} ")
    helped = run(name, ["plain", "--help"], game)
    assert helped.returncode == 0
    assert helped.stdout.decode().startswith(f"Usage: {name} ")
    assert snapshot(game) == before


def test_slash_and_plain_words_stay_parameters(game):
    # /Q and a plain word mean nothing to the kit and are never reported.
    done = run("speedprobe", ["--check", "/F", "/Q", "word"], game)
    assert done.returncode == 0, done.stderr
    assert b"user_first_name: SYSTEM" in done.stdout
    assert b"unknown option" not in done.stderr
    conv = run("groupconv", ["word", "/X"], game)
    assert conv.returncode == 0
    assert (game / "GROUPS.NEW").exists()
