"""playerdel as a user runs it: in a terminal and through pipes, on generated
PLAYER.DAT files; screen texts, bytes on disk, exit codes, terminal modes."""
import os
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from e2e_tools import (PtyRun, deleted, in_order, make_read_only, make_writable,  # noqa: E402
                       player_record, program, run_plain)

PROMPT = "Please enter the character you wish to delete"
RECORDS = [player_record("ALICE", seed=1), player_record("Bob", seed=2),
           player_record("SMITH", seed=3), player_record("smith", seed=4)]


@pytest.fixture
def game(tmp_path):
    (tmp_path / "PLAYER.DAT").write_bytes(b"".join(RECORDS))
    return tmp_path


def player_file(game):
    return (game / "PLAYER.DAT").read_bytes()


def with_deleted(index):
    return b"".join(deleted(r) if i == index else r for i, r in enumerate(RECORDS))


def test_terminal_deletion_shows_the_texts_and_writes_one_record(game):
    run = PtyRun("playerdel", game)
    run.wait_for(" ...:")
    rows = run.rows()
    assert rows[0] == PROMPT and rows[1] == " ...:"
    cell = run.screen.buffer[0][0]
    assert cell.fg in ("default", "white") and cell.bg in ("default", "black")
    run.send("smith\r")
    assert run.finish() == 0
    assert run.rows()[:5] == [PROMPT, " ...:smith", "Killing Player...", "",
                              "Program Terminated"]
    assert player_file(game) == with_deleted(2)  # the first SMITH only
    assert run.modes_kept()


def test_terminal_miss_asks_again_and_an_empty_entry_ends(game):
    run = PtyRun("playerdel", game)
    run.wait_for(" ...:")
    run.send("CAROL\r")
    run.wait_for("Player not found!!")
    run.wait_for(" ...:")
    assert run.rows()[:3] == ["Player not found!!", PROMPT, " ...:"]
    run.send("\r")
    assert run.finish() == 0
    assert run.rows()[:5] == ["Player not found!!", PROMPT, " ...:", "", "Program Terminated"]
    assert player_file(game) == b"".join(RECORDS)
    assert run.modes_kept()


def test_terminal_ctrl_c_at_the_prompt_breaks_and_restores_the_terminal(game):
    run = PtyRun("playerdel", game)
    run.wait_for(" ...:")
    run.send("BO")
    run.wait_for(" ...:BO")
    run.send("\x03")
    assert run.finish() == 255
    assert "^C" in "\n".join(run.rows())
    assert player_file(game) == b"".join(RECORDS)
    assert run.modes_kept()


def test_terminal_runtime_error_is_shown_and_the_terminal_restored(tmp_path):
    run = PtyRun("playerdel", tmp_path)
    run.wait_for(" ...:")
    run.send("BOB\r")
    run.wait_for("Runtime error 2 at PLAYER.DAT (open).")
    assert run.finish() == 2
    assert run.modes_kept()
    assert not (tmp_path / "PLAYER.DAT").exists()


def test_pipe_deletes_and_writes_the_texts_in_order(game):
    done = run_plain("playerdel", game, b"bob\n")
    assert done.returncode == 0
    out = done.stdout.decode("latin-1")
    assert in_order(out, [PROMPT, " ...:", "Killing Player...", "Program Terminated"])
    assert "Player not found!!" not in out
    assert player_file(game) == with_deleted(1)


def test_pipe_miss_then_end_of_input_acts_as_break(game):
    done = run_plain("playerdel", game, b"NOBODY\n")
    assert done.returncode == 255
    out = done.stdout.decode("latin-1")
    assert in_order(out, [PROMPT, " ...:", "Player not found!!", PROMPT, " ...:"])
    assert "Program Terminated" not in out
    assert player_file(game) == b"".join(RECORDS)


def test_pipe_tries_until_a_name_matches(game):
    done = run_plain("playerdel", game, b"X\nY\nalice\n")
    assert done.returncode == 0
    assert done.stdout.decode("latin-1").count("Player not found!!") == 2
    assert player_file(game) == with_deleted(0)


def test_name_that_matches_everyone_is_deleted_when_nothing_before_it_matches(tmp_path):
    records = [player_record("ALICE"), player_record("", match_length=0, seed=5)]
    (tmp_path / "player.dat").write_bytes(b"".join(records))  # found without regard to case
    done = run_plain("playerdel", tmp_path, b"\n")
    assert done.returncode == 0
    assert (tmp_path / "player.dat").read_bytes() == records[0] + deleted(records[1])


def test_binary_garbage_in_names_is_compared_byte_for_byte(tmp_path):
    records = [player_record(b"\x1b[2J\x00\x07", seed=1),
               player_record(b"\x80\xff\xe9z", seed=2)]
    (tmp_path / "PLAYER.DAT").write_bytes(b"".join(records))
    done = run_plain("playerdel", tmp_path, b"\x80\xff\xe9Z\n")
    assert done.returncode == 0
    assert (tmp_path / "PLAYER.DAT").read_bytes() == records[0] + deleted(records[1])


def test_last_of_many_players_changes_only_its_own_bytes(tmp_path):
    records = [player_record("P%05d" % i, seed=i % 200) for i in range(3000)]
    (tmp_path / "PLAYER.DAT").write_bytes(b"".join(records))
    done = run_plain("playerdel", tmp_path, b"p02999\n")
    assert done.returncode == 0
    assert (tmp_path / "PLAYER.DAT").read_bytes() == b"".join(records[:-1]) + deleted(records[-1])


BAD_INPUT = [
    # name, file bytes (None: no file), entry, exit code, report
    ("missing file", None, b"BOB\n", 2, "Runtime error 2 at PLAYER.DAT (open)."),
    ("partial record", b"".join(RECORDS) + b"short", b"NOBODY\n", 100,
     "Runtime error 100 at PLAYER.DAT (read)."),
    ("only a partial record", b"x" * 100, b"\n", 100, "Runtime error 100 at PLAYER.DAT (read)."),
    ("read-only file", b"".join(RECORDS), b"BOB\n", 5, "Runtime error 5 at PLAYER.DAT (open)."),
    # No write permission bits but nothing else: read-only to DOS, also for root.
    ("no write permission", b"".join(RECORDS), b"BOB\n", 5,
     "Runtime error 5 at PLAYER.DAT (open)."),
    ("directory", "dir", b"BOB\n", 5, "Runtime error 5 at PLAYER.DAT (open)."),
]


@pytest.mark.parametrize("what,content,entry,code,report", BAD_INPUT, ids=[c[0] for c in BAD_INPUT])
def test_bad_input_ends_with_the_report_and_changes_nothing(tmp_path, what, content, entry, code,
                                                            report):
    path = tmp_path / "PLAYER.DAT"
    if content == "dir":
        path.mkdir()
    elif content is not None:
        path.write_bytes(content)
    if what == "read-only file":
        make_read_only(path)
    elif what == "no write permission":
        os.chmod(path, 0o444)
    try:
        done = run_plain("playerdel", tmp_path, entry)
    finally:
        if what in ("read-only file", "no write permission"):
            make_writable(path)
    assert done.returncode == code
    assert report in done.stderr.decode("latin-1")
    assert "Program Terminated" not in done.stdout.decode("latin-1")
    if isinstance(content, bytes):
        assert path.read_bytes() == content
    assert sorted(os.listdir(tmp_path)) == ([] if content is None else ["PLAYER.DAT"])


def test_empty_file_matches_nobody(tmp_path):
    (tmp_path / "PLAYER.DAT").write_bytes(b"")
    done = run_plain("playerdel", tmp_path, b"\n")
    assert done.returncode == 0
    assert in_order(done.stdout.decode("latin-1"), [PROMPT, "Program Terminated"])
    done = run_plain("playerdel", tmp_path, b"BOB\n")
    assert done.returncode == 255
    assert "Player not found!!" in done.stdout.decode("latin-1")
    assert (tmp_path / "PLAYER.DAT").read_bytes() == b""


def test_dos_drive_mapping_reaches_the_file_from_its_directory(tmp_path):
    game = tmp_path / "Games" / "Wirekin"
    game.mkdir(parents=True)
    (game / "Player.Dat").write_bytes(b"".join(RECORDS))
    done = run_plain("playerdel", game, b"alice\n", env={"WIREKIN_DRIVES": "C=%s" % tmp_path})
    assert done.returncode == 0
    assert (game / "Player.Dat").read_bytes() == with_deleted(0)


@pytest.mark.parametrize("option", ["--help", "--version"])
def test_help_and_version_exit_0(tmp_path, option):
    done = subprocess.run([program("playerdel"), option], cwd=tmp_path, capture_output=True,
                          timeout=10)
    assert done.returncode == 0
    out = done.stdout.decode()
    if option == "--help":
        for word in ("PLAYER.DAT", "WIREKIN_CONSOLE", "WIREKIN_DRIVES"):
            assert word in out
    else:
        assert out.startswith("playerdel ")
    assert os.listdir(tmp_path) == []
