"""The annexer program as a sysop uses it: in a pseudo-terminal, on a
temporary drive tree mapped with WIREKIN_DRIVES, screens read back cell by
cell and files compared byte for byte."""
import os
import pathlib
import shutil
import stat
import struct
import subprocess
import tempfile
import time

import pytest

from harness import Session, program

BIN = program("annexer")


def centred(text):
    """The row a centred text makes: h + 1 leading spaces, at least one."""
    width = len(text) + len(text) % 2
    return (" " * max(1, (80 - width) // 2 + 1) + text).ljust(80)


def counted(text, capacity):
    raw = text.encode("cp437")[:capacity]
    return bytes([len(raw)]) + raw + b"\0" * (capacity - len(raw))


def setup_record(questions, name="Quest", author="A. Author", program="QUEST.EXE",
                 config="QUEST.CFG", marker_p=1, marker_n=0, count=None):
    """ANNEXER.DAT bytes: the record laid out at its offsets."""
    labels = [counted(label, 255) for label, _ in questions]
    labels += [counted("", 255)] * (10 - len(questions))
    types = [struct.pack("<h", kind) for _, kind in questions]
    types += [struct.pack("<h", 0)] * (10 - len(questions))
    rec = (counted(name, 60) + counted(author, 60) + counted(program, 255)
           + counted(config, 255)
           + struct.pack("<h", len(questions) if count is None else count)
           + b"".join(labels) + b"".join(types) + bytes([marker_p, marker_n]))
    assert len(rec) == 3218
    return rec


THREE_QUESTIONS = [("Game dir", 1), ("IGM dir", 2), ("BBS name", 3)]


class Annexer:
    """One run of annexer in a pty (the shared harness), with the few reads
    these tests use: whole rows, PC foreground colours, waits for texts."""

    def __init__(self, cwd, drives, as_user=None):
        argv = [BIN]
        if as_user is not None:
            argv = ["setpriv", "--reuid=%d" % as_user, "--regid=%d" % as_user,
                    "--clear-groups", BIN]
        self.session = Session(argv, cwd=cwd, env={"WIREKIN_DRIVES": drives})
        self.screen = self.session.screen

    def pump(self, seconds=0.05):
        self.session.settle(quiet=seconds, timeout=seconds + 1)

    def text(self):
        return "\n".join(self.screen.display)

    def wait_for(self, text, timeout=10):
        self.session.wait_for_text(text, timeout)

    def send(self, keys):
        self.session.send(keys)

    def row(self, y):
        return self.screen.display[y - 1]

    def find_row(self, text):
        for y in range(1, 26):
            if text in self.row(y):
                return y
        return None

    def fg(self, x, y):
        """PC foreground colour of the cell at column x, row y (1-based)."""
        return self.session.pc_attr(x, y)[0]

    def finish(self, timeout=10):
        code = self.session.wait_exit(timeout)
        assert self.session.stty_after == self.session.stty_before
        return code

    def kill(self):
        self.session.close()


@pytest.fixture
def world():
    """A work directory and drives D (a game tree) and E (empty), under a
    temporary directory that an ordinary user may enter too."""
    tmp_path = pathlib.Path(tempfile.mkdtemp(prefix="annexer_e2e_"))
    tmp_path.chmod(0o755)
    drive = tmp_path / "drive"
    (drive / "A").mkdir(parents=True)
    (drive / "A" / "WIREKIN.EXE").write_bytes(b"")
    (drive / "GAMES" / "WK").mkdir(parents=True)
    (drive / "GAMES" / "WK" / "WIREKIN.EXE").write_bytes(b"")
    (drive / "DOORS" / "QUEST").mkdir(parents=True)
    (drive / "DOORS" / "QUEST" / "QUEST.EXE").write_bytes(b"")
    (tmp_path / "empty").mkdir()
    work = tmp_path / "work"
    work.mkdir()
    runs = []

    class World:
        root = tmp_path
        game = drive / "GAMES" / "WK"
        drives = "D=%s;E=%s" % (drive, tmp_path / "empty")

        def run(self, record=None, as_user=None):
            if record is not None:
                (work / "ANNEXER.DAT").write_bytes(record)
            runs.append(Annexer(str(work), self.drives, as_user))
            return runs[-1]

    World.drive, World.work = drive, work
    yield World()
    for run in runs:
        run.kill()
    for sub, _, _ in os.walk(tmp_path):
        os.chmod(sub, 0o755)
    shutil.rmtree(tmp_path, ignore_errors=True)


def answer_game(run, start=b"D:\r", keys=b"Y"):
    run.wait_for("What drive is Wirekins on (ex. C:\\): ")
    run.send(start)
    run.wait_for("Is this the correct EXE? (Y/N)")
    run.send(keys)


def menu(run):
    run.wait_for("uit Annexer")


def test_help_and_version():
    for flag, word in (("--help", "ANNEXER.DAT"), ("--version", "annexer")):
        out = subprocess.run([BIN, flag], capture_output=True, text=True, timeout=10)
        assert out.returncode == 0
        assert word in out.stdout


def test_missing_annexer_dat(world):
    run = world.run()
    run.wait_for("PRESS ANY KEY TO CONTINUE")
    lines = ["ANNEXER.DAT file not found to set up IGM with",
             "Wirekins: the Role Playing game.  Please copy",
             "it to the directory where you are running",
             "ANNEXER.EXE from."]
    for y, line in zip(range(5, 9), lines):
        assert run.row(y) == centred(line)
        assert run.fg(len(centred(line)) - len(centred(line).lstrip()) + 1, y) == 7
    assert run.row(13).startswith(" " * 28 + "PRESS ANY KEY TO CONTINUE")
    assert run.fg(29, 13) == 14
    run.send(b"x")
    assert run.finish() == 0


def test_menu_cell_by_cell(world):
    run = world.run(setup_record(THREE_QUESTIONS, name="Quest", author="A. Author"))
    menu(run)
    assert run.row(4) == (" " * 25 + "Vantrel Software's Annexer v1.0").ljust(80)
    assert run.fg(26, 4) == 8
    assert run.row(7) == (" " * 32 + "Setting up: Quest").ljust(80)
    assert run.fg(33, 7) == 7
    assert run.row(8) == centred("IGM by: A. Author")
    assert run.fg(33, 8) == 15
    entries = {11: "{S}etup IGM", 12: "{I}nstall IGM to W:RPG",
               13: "{U}ninstall IGM from W:RPG", 15: "{Q}uit Annexer"}
    for y in range(1, 26):
        if y in entries:
            assert run.row(y) == (" " * 31 + entries[y]).ljust(80)
            assert [run.fg(x, y) for x in range(32, 36)] == [15, 7, 15, 7]
            assert run.fg(31 + len(entries[y]), y) == 7
        elif y not in (4, 7, 8):
            assert run.row(y).strip() == ""
    before = run.text()
    run.send(b"x 7\r")
    for key in ("Del", "F1", "Up", "Ins"):  # their scan codes are not letters
        run.session.send_key(key)
    run.pump(0.5)
    assert run.text() == before
    run.send(b"q")
    assert run.finish() == 0
    assert run.row(4).strip() == "Vantrel Software's Annexer v1.0"  # not cleared
    assert run.find_row("{Q}uit Annexer") == 15


def test_setup_install_uninstall(world):
    igmdata = world.game / "IGMDATA.DAT"
    igmdata.write_bytes(b"@C:\\X\\OTHER.EXE *N*\r\n@Other\r\n\x1a")
    run = world.run(setup_record(THREE_QUESTIONS))
    menu(run)
    run.send(b"s")
    run.wait_for("What drive is Wirekins on (ex. C:\\): ")
    assert run.find_row("Game dir") == 2
    assert run.fg(1, 2) == 7
    # An empty drive, then an unmapped one, then a refused find.
    for start in (b"E:\r", b"Z:\r"):
        count = run.text().count("WIREKIN.EXE is not on that drive!")
        run.send(start)
        end = time.time() + 10
        while run.text().count("WIREKIN.EXE is not on that drive!") == count:
            assert time.time() < end, run.text()
            run.pump()
    y = run.find_row("      WIREKIN.EXE is not on that drive!")
    assert run.row(y).startswith("      WIREKIN.EXE is not on that drive!")
    assert run.fg(7, y) == 7
    answer_game(run, b"D:\r", b"n")
    run.wait_for("Found: D:\\GAMES\\WK\\WIREKIN.EXE")
    y = run.find_row("Found: D:\\A\\WIREKIN.EXE")
    assert run.row(y).startswith("      Found: D:\\A\\WIREKIN.EXE")
    assert run.fg(7, y) == 14 and run.fg(14, y) == 7
    assert run.row(y + 1).startswith("      Is this the correct EXE? (Y/N)")
    assert run.fg(7, y + 1) == 15
    run.send(b"y")
    run.wait_for("What drive is the IGM on (ex. C:\\): ")
    run.send(b"D:\\doors\r")
    run.wait_for("Found: D:\\doors\\QUEST\\QUEST.EXE")
    run.send(b"Y")
    run.wait_for("BBS name: ")
    run.send(b"abc\r")
    run.wait_for("Save this information into QUEST.CFG? (Y/N)")
    assert run.row(3) == (" " * 28 + "CONFIGURATION INFORMATION").ljust(80)
    assert run.fg(29, 3) == 15
    rows = ["    Game dir: D:\\GAMES\\WK\\", "    IGM dir: D:\\doors\\QUEST\\", "    BBS name: abc"]
    for y, text in zip((8, 9, 10), rows):
        assert run.row(y) == text.ljust(80)
        colon = text.index(":")
        assert (run.fg(5, y), run.fg(colon + 1, y), run.fg(colon + 3, y)) == (15, 14, 7)
    assert run.row(13).startswith("      Save this information into QUEST.CFG? (Y/N)")
    run.send(b"Y")
    menu(run)
    assert (world.game / "QUEST.CFG").read_bytes() == \
        b"D:\\GAMES\\WK\\\r\nD:\\doors\\QUEST\\\r\nabc\r\n"

    run.send(b"i")
    run.wait_for("Installation complete!")
    assert run.row(5) == (" " * 30 + "Installation complete!").ljust(80)
    assert run.fg(31, 5) == 15
    assert run.row(10).startswith(" " * 28 + "PRESS ANY KEY TO CONTINUE")
    entry = b"@D:\\doors\\QUEST\\QUEST.EXE *P*\r\n@Quest\r\n"
    assert igmdata.read_bytes() == b"@C:\\X\\OTHER.EXE *N*\r\n@Other\r\n" + entry
    run.send(b" ")
    menu(run)
    run.send(b"u")
    run.wait_for("Uninstallation complete!")
    assert "What drive" not in run.text()
    assert run.row(5) == (" " * 29 + "Uninstallation complete!").ljust(80)
    assert igmdata.read_bytes() == b"@C:\\X\\OTHER.EXE *N*\r\n@Other\r\n\r\n\r\n"
    run.send(b"k")
    menu(run)
    run.send(b"Q")
    assert run.finish() == 0


def test_declined_setup_resets(world):
    config = world.game / "QUEST.CFG"
    config.write_bytes(b"old\r\n")
    igmdata = world.game / "IGMDATA.DAT"
    igmdata.write_bytes(b"@D:\\Q\\QUEST.EXE\r\n@Quest\r\n")
    run = world.run(setup_record([("Game dir", 1)]))
    menu(run)
    run.send(b"S")
    answer_game(run, b"D:\\GAMES\r", b"Y")
    run.wait_for("Save this information into QUEST.CFG? (Y/N)")
    run.send(b"xn")
    menu(run)
    assert config.read_bytes() == b"old\r\n"
    run.send(b"I")
    run.wait_for("YOU MUST SETUP GAME FIRST!")
    assert run.row(4) == (" " * 28 + "YOU MUST SETUP GAME FIRST!").ljust(80)
    assert run.fg(29, 4) == 7
    assert run.row(9).startswith(" " * 28 + "PRESS ANY KEY TO CONTINUE")
    run.send(b"a")
    menu(run)
    assert igmdata.read_bytes() == b"@D:\\Q\\QUEST.EXE\r\n@Quest\r\n"
    run.send(b"U")  # the game's directory was forgotten: asked again
    answer_game(run, b"D:\\GAMES\r", b"Y")
    run.wait_for("Uninstallation complete!")
    assert igmdata.read_bytes() == b"\r\n\r\n"
    run.send(b"a")
    menu(run)
    run.send(b"q")
    assert run.finish() == 0


def test_uninstall_first_then_install_without_setup(world):
    igmdata = world.game / "IGMDATA.DAT"
    igmdata.write_bytes(b"\r\nnote\r\n@D:\\Q\\QUEST.EXE *P*\r\n@Quest II\r\n@LAST.EXE")
    run = world.run(setup_record([], marker_p=0, marker_n=1))
    menu(run)
    run.send(b"u")
    answer_game(run, world.root.as_posix().encode() + b"/drive/games\r", b"")
    run.wait_for("Found: D:\\GAMES\\WK\\WIREKIN.EXE")
    run.send(b"y")
    run.wait_for("Uninstallation complete!")
    assert igmdata.read_bytes() == b"\r\n\r\n@LAST.EXE\r\n\r\n"
    run.send(b"a")
    menu(run)
    run.send(b"i")  # the uninstall's search left a directory: install proceeds
    run.wait_for("Installation complete!")
    assert igmdata.read_bytes() == b"\r\n\r\n@LAST.EXE\r\n\r\n@QUEST.EXE *N*\r\n@Quest\r\n"
    run.send(b"a")
    menu(run)
    run.send(b"q")
    assert run.finish() == 0


def test_no_questions_writes_empty_config_in_work_dir(world):
    run = world.run(setup_record([], count=-3))
    menu(run)
    run.send(b"s")
    run.wait_for("Save this information into QUEST.CFG? (Y/N)")
    assert run.row(3).strip() == "CONFIGURATION INFORMATION"
    assert all(run.row(y).strip() == "" for y in range(4, 9))
    run.send(b"y")
    menu(run)
    assert (world.work / "QUEST.CFG").read_bytes() == b""
    run.send(b"q")
    assert run.finish() == 0


@pytest.mark.parametrize("where", ["outside", "sub"])
def test_host_path_config_name_is_refused(world, where):
    """Without a game directory a configuration file name beginning with "/"
    is a host path: ANNEXER.DAT may not pick one, so it is error 3 and
    nothing is written, neither there nor below the work directory."""
    outside = world.root / "outside"
    outside.mkdir()
    (world.work / "SUB").mkdir()
    name = str(outside / "EVIL.CFG") if where == "outside" else "/SUB/X.CFG"
    run = world.run(setup_record([("Name", 3)], config=name))
    menu(run)
    run.send(b"s")
    run.wait_for("Name: ")
    run.send(b"Sysop\r")
    run.wait_for("Save this information into ")
    run.send(b"Y")
    run.wait_for("Runtime error 3 at ")
    assert run.finish() == 3
    assert list(outside.iterdir()) == []
    assert list((world.work / "SUB").iterdir()) == []


@pytest.mark.parametrize("name", ["Q:X.CFG", "D:X.CFG", "/X.CFG"])
def test_drive_or_host_path_config_name_is_refused_with_the_game_known(world, name):
    """With the game's directory known too, a name with a drive or a host
    path is error 3: never a file of that name in the game's directory."""
    before = sorted(os.listdir(world.game))
    run = world.run(setup_record([("Game dir", 1)], config=name))
    menu(run)
    run.send(b"s")
    answer_game(run, b"D:\r", b"n")
    run.wait_for("Found: D:\\GAMES\\WK\\WIREKIN.EXE")
    run.send(b"y")
    run.wait_for("Save this information into ")
    run.send(b"Y")
    run.wait_for("Runtime error 3 at ")
    assert run.finish() == 3
    assert sorted(os.listdir(world.game)) == before
    assert sorted(os.listdir(world.work)) == ["ANNEXER.DAT"]


def test_unknown_question_type_asks_nothing(world):
    run = world.run(setup_record([("Odd", 7), ("Name", 3)]))
    menu(run)
    run.send(b"s")
    run.wait_for("Name: ")
    run.send(b"Sysop\r")
    run.wait_for("Save this information into QUEST.CFG? (Y/N)")
    assert run.row(8) == "    Odd: ".ljust(80)
    run.send(b"Y")
    menu(run)
    assert (world.work / "QUEST.CFG").read_bytes() == b"\r\nSysop\r\n"
    run.send(b"q")
    assert run.finish() == 0


def test_short_annexer_dat_is_a_runtime_error(world):
    run = world.run(setup_record(THREE_QUESTIONS)[:1000])
    run.wait_for("Runtime error 100 at ")
    assert run.finish() == 100


def test_missing_igmdata_is_a_runtime_error(world):
    run = world.run(setup_record([("Game dir", 1)]))
    menu(run)
    run.send(b"s")
    answer_game(run, b"D:\\GAMES\r", b"Y")
    run.wait_for("(Y/N)")
    run.send(b"Y")
    menu(run)
    run.send(b"I")
    run.wait_for("Runtime error 2 at ")
    assert "IGMDATA.DAT" in run.text()
    assert run.finish() == 2


def test_symlink_loop_and_unreadable_directory(world):
    (world.drive / "A" / "WIREKIN.EXE").unlink()
    (world.drive / "A" / "LOOP").symlink_to("..")
    locked = world.drive / "A" / "LOCKED"
    locked.mkdir()
    (locked / "WIREKIN.EXE").write_bytes(b"")
    locked.chmod(0)
    world.work.chmod(0o777)
    # Root reads any directory, so the program then runs as an ordinary user.
    as_user = 65534 if os.geteuid() == 0 else None
    try:
        (world.work / "ANNEXER.DAT").write_bytes(setup_record([("Game dir", 1)]))
        (world.work / "ANNEXER.DAT").chmod(0o666)  # opened for reading and writing
        run = world.run(as_user=as_user)
        menu(run)
        run.send(b"s")
        answer_game(run, b"D:\r", b"")
        run.pump(0.5)
        assert run.text().count("Found:") == 1
        assert "Found: D:\\GAMES\\WK\\WIREKIN.EXE" in run.text()
        run.send(b"Y")
        run.wait_for("Save this information")
        run.send(b"N")
        menu(run)
        run.send(b"q")
        assert run.finish() == 0
    finally:
        locked.chmod(stat.S_IRWXU)


def test_read_only_annexer_dat_counts_as_missing(world):
    (world.work / "ANNEXER.DAT").write_bytes(setup_record(THREE_QUESTIONS))
    (world.work / "ANNEXER.DAT").chmod(0o444)
    as_user = 65534 if os.geteuid() == 0 else None
    run = world.run(as_user=as_user)
    run.wait_for("ANNEXER.DAT file not found to set up IGM with")
    run.send(b"q")
    assert run.finish() == 0


def test_ctrl_c_in_a_question_ends_with_255(world):
    run = world.run(setup_record(THREE_QUESTIONS))
    menu(run)
    run.send(b"s")
    run.wait_for("What drive is Wirekins on (ex. C:\\): ")
    run.session.ctrl_c()
    assert run.finish() == 255
