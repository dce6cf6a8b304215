"""groupconv as a user runs it: in a terminal and through pipes, on generated
GROUPS.DAT files; screen texts, GROUPS.NEW byte for byte, exit codes,
terminal modes, and nothing half-written after a failure."""
import os
import random
import struct
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from e2e_tools import (PtyRun, convert_group, make_read_only, make_writable,  # noqa: E402
                       old_group_record, program, run_plain)

OPENING = ["", "",
           "  Please wait, converting old GROUP.DAT to new GROUP.DAT",
           "  This may take a while depending on the speed of your ",
           "  Computer..  Please make sure no one is playing Wirekins",
           "  at this moment, for this may disturb game play.",
           ""]
CLOSING = ["",
           "  You must now copy the file GROUPS.NEW to GROUPS.DAT for the",
           "  update to be complete.",
           ""]
REALS = [-1.5, 0.0, -0.0, 2.5, float("inf"), float("-inf"), float("nan"), 1e-45, -1e-45]
RECORDS = [old_group_record(v, seed=i) for i, v in enumerate(REALS)]


def game_files(path):
    """What the tool left in the directory, without the runner's own files."""
    return sorted(n for n in os.listdir(path) if n not in (".rc", ".stty-before", ".stty-after"))


@pytest.fixture
def game(tmp_path):
    (tmp_path / "GROUPS.DAT").write_bytes(b"".join(RECORDS))
    return tmp_path


def expected_new(records):
    return b"".join(convert_group(r) for r in records)


def test_terminal_shows_the_texts_and_writes_groups_new(game):
    run = PtyRun("groupconv", game)
    assert run.finish() == 0
    rows = run.rows()
    assert rows[:11] == [r.rstrip() for r in OPENING + CLOSING]
    assert run.screen.display[3] == OPENING[3] + " " * (80 - len(OPENING[3]))
    assert (game / "GROUPS.NEW").read_bytes() == expected_new(RECORDS)
    assert (game / "GROUPS.DAT").read_bytes() == b"".join(RECORDS)
    assert run.modes_kept()
    assert game_files(game) == ["GROUPS.DAT", "GROUPS.NEW"]


def test_pipe_writes_exactly_the_texts(game):
    done = run_plain("groupconv", game)
    assert done.returncode == 0
    out = done.stdout.decode("latin-1").replace("\r\n", "\n")
    assert out == "\n".join(OPENING + CLOSING) + "\n"
    assert (game / "GROUPS.NEW").read_bytes() == expected_new(RECORDS)


def test_existing_groups_new_is_replaced_and_a_second_run_gives_the_same(game):
    (game / "groups.new").write_bytes(b"old converted file, longer than it will be" * 100)
    assert run_plain("groupconv", game).returncode == 0
    first = (game / "groups.new").read_bytes()
    assert first == expected_new(RECORDS)
    assert run_plain("groupconv", game).returncode == 0
    assert (game / "groups.new").read_bytes() == first
    assert game_files(game) == ["GROUPS.DAT", "groups.new"]


def test_empty_groups_dat_gives_an_empty_groups_new(tmp_path):
    (tmp_path / "GROUPS.DAT").write_bytes(b"")
    done = run_plain("groupconv", tmp_path)
    assert done.returncode == 0
    assert CLOSING[1] in done.stdout.decode("latin-1")
    assert (tmp_path / "GROUPS.NEW").read_bytes() == b""


def test_random_bytes_convert_record_by_record(tmp_path):
    rng = random.Random(7)
    records = [bytes(rng.getrandbits(8) for _ in range(106)) for _ in range(3000)]
    records += [old_group_record(struct.pack("<I", bits)) for bits in
                (0x7FC00000, 0xFFC00000, 0x7F800001, 0x80000000, 0xBF800000)]
    (tmp_path / "GROUPS.DAT").write_bytes(b"".join(records))
    assert run_plain("groupconv", tmp_path).returncode == 0
    assert (tmp_path / "GROUPS.NEW").read_bytes() == expected_new(records)


def test_large_file_converts_through_dos_drive_mapping(tmp_path):
    game = tmp_path / "Bbs" / "Wirekin"
    game.mkdir(parents=True)
    records = [old_group_record(float(i % 7) - 3.0, seed=i % 251) for i in range(30000)]
    (game / "Groups.Dat").write_bytes(b"".join(records))
    done = run_plain("groupconv", game, env={"WIREKIN_DRIVES": "C=%s" % tmp_path})
    assert done.returncode == 0
    assert (game / "GROUPS.NEW").read_bytes() == expected_new(records)


BAD_INPUT = [
    # name, GROUPS.DAT bytes (None: no file), exit code, report
    ("missing GROUPS.DAT", None, 2, "Runtime error 2 at GROUPS.DAT (open)."),
    ("partial last record", b"".join(RECORDS) + b"tail", 100,
     "Runtime error 100 at GROUPS.DAT (read)."),
    ("only a partial record", b"\xff" * 105, 100, "Runtime error 100 at GROUPS.DAT (read)."),
    ("read-only GROUPS.DAT", b"".join(RECORDS), 5, "Runtime error 5 at GROUPS.DAT (open)."),
    ("read-only GROUPS.NEW", b"".join(RECORDS), 5, "Runtime error 5 at GROUPS.NEW (create)."),
    # No write permission bits but nothing else: read-only to DOS, also for root.
    ("no write permission on GROUPS.NEW", b"".join(RECORDS), 5,
     "Runtime error 5 at GROUPS.NEW (create)."),
    ("no write permission on GROUPS.DAT", b"".join(RECORDS), 5,
     "Runtime error 5 at GROUPS.DAT (open)."),
]


EARLIER_NEW = b"the sysop's earlier GROUPS.NEW"
FAILURES = [case + (old_new,) for case in BAD_INPUT for old_new in (None, EARLIER_NEW)
            if not ("GROUPS.NEW" in case[0] and old_new is None)]


@pytest.mark.parametrize("what,content,code,report,old_new", FAILURES,
                         ids=["%s%s" % (c[0], ", GROUPS.NEW there" if c[4] else "")
                              for c in FAILURES])
def test_failure_leaves_groups_new_as_it_was(tmp_path, what, content, code, report, old_new):
    old_path, new_path = tmp_path / "GROUPS.DAT", tmp_path / "GROUPS.NEW"
    if content is not None:
        old_path.write_bytes(content)
    if old_new is not None:
        new_path.write_bytes(old_new)
    locked = old_path if what.endswith("GROUPS.DAT") else new_path
    if what.startswith("read-only"):
        make_read_only(locked)
    elif what.startswith("no write permission"):
        os.chmod(locked, 0o444)
    try:
        done = run_plain("groupconv", tmp_path)
    finally:
        if what.startswith(("read-only", "no write permission")):
            make_writable(locked)
    assert done.returncode == code
    assert report in done.stderr.decode("latin-1")
    out = done.stdout.decode("latin-1")
    assert OPENING[2] in out and CLOSING[1] not in out
    if content is not None:
        assert old_path.read_bytes() == content
    if old_new is None:
        assert not new_path.exists()
    else:
        assert new_path.read_bytes() == old_new
    assert len(game_files(tmp_path)) == (content is not None) + (old_new is not None)


def test_terminal_runtime_error_restores_the_terminal(tmp_path):
    run = PtyRun("groupconv", tmp_path)
    assert run.finish() == 2
    assert any("Runtime error 2 at GROUPS.DAT (open)." in r for r in run.rows())
    assert run.modes_kept()
    assert game_files(tmp_path) == []


@pytest.mark.parametrize("option", ["--help", "--version"])
def test_help_and_version_exit_0_and_touch_nothing(game, option):
    done = subprocess.run([program("groupconv"), option], cwd=game, capture_output=True,
                          timeout=10)
    assert done.returncode == 0
    out = done.stdout.decode()
    if option == "--help":
        for word in ("GROUPS.DAT", "GROUPS.NEW", "WIREKIN_CONSOLE", "WIREKIN_DRIVES"):
            assert word in out
    else:
        assert out.startswith("groupconv ")
    assert game_files(game) == ["GROUPS.DAT"]
