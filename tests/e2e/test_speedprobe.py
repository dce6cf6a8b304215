"""speedprobe as the sysop runs it: in an 80x25 pseudo-terminal in a copy of
the demo game directory, screens read cell by cell (texts and colours),
CONFIG.FIL bytes, exit codes and terminal modes; and as a door whose caller
is on standard input and output, where every byte sent can be checked."""
import os
import shutil
import subprocess
import sys
import time

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Session, program  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
EXAMPLES = os.path.join(ROOT, "examples")

SIZE_PROMPT = "  How big of file do you want to test (500000 is best to test): "
MODIFIER_PROMPT = "  The default is 3, what do you want to use: "
SAVE_QUESTION = "  Do you want to save this modifier speed? (Y/N)"
MENU_LINES = ["  (1) 300", "  (2) 1200", "  (3) 2400", "  (4) 9600", "  (5) 14400",
              "  (6) 19200", "  (7) 28800", "  (8) 33600", "  (9) 57600", "  (0) Quit"]
LIGHT_BLUE, LIGHT_CYAN, LIGHT_RED, YELLOW, LIGHT_MAGENTA = 9, 11, 12, 14, 13


@pytest.fixture
def game(tmp_path):
    for name in ("WIREKIN.CTL", "DISPLAY.DAT"):
        shutil.copy(os.path.join(EXAMPLES, name), tmp_path / name)
    return tmp_path


def speedprobe(cwd, *args):
    """speedprobe in an 80x25 pseudo-terminal, from the harness's shell
    wrapper (exit code and terminal modes before and after)."""
    return Session([program("speedprobe"), *args], cwd=str(cwd))


def row(s, y):
    """Screen row y (1-based), all 80 characters."""
    return s.screen.display[y - 1]


def text(s, x, y, n):
    return row(s, y)[x - 1:x - 1 + n]


def expect_colour(s, x, y, txt, fore, blink=False):
    """The text at (x, y), every non-blank cell of it in the colour on black."""
    assert text(s, x, y, len(txt)) == txt, row(s, y)
    for i, ch in enumerate(txt):
        if ch != " ":
            assert s.pc_attr(x + i, y) == (fore, 0, blink), (y, x + i, ch)


def screen(s):
    return "\n".join(s.screen.display)


def at_menu(s):
    s.wait_for_text("  (0) Quit", timeout=15)
    s.settle(0.4)


def finish(s):
    """The exit code; the terminal modes must be back as they were."""
    rc = s.wait_exit(timeout=30)
    assert s.stty_before == s.stty_after
    return rc


def start_at_menu(game):
    """A system login (/F) goes straight to the menu."""
    s = speedprobe(game, "/F")
    at_menu(s)
    return s


def run_download(s, key, size, modifier):
    s.send(key)
    s.wait_for_text(SIZE_PROMPT.rstrip())
    s.send(size + "\r")
    s.wait_for_text(MODIFIER_PROMPT.rstrip())
    s.send(modifier + "\r")
    s.wait_for_text(SAVE_QUESTION)
    s.settle(0.4)


def config_fil(game):
    path = game / "CONFIG.FIL"
    return path.read_bytes() if path.exists() else None


def test_local_login_then_the_menu_screen_cell_by_cell(game):
    s = speedprobe(game)
    s.wait_for_text("Please enter your name below (or leave blank for Orvan Kestle):")
    s.send("\r")
    at_menu(s)
    expect_colour(s, 32, 2, "THIS IS NOT A DOOR!", LIGHT_RED, blink=True)
    assert row(s, 2).rstrip() == " " * 31 + "THIS IS NOT A DOOR!"
    for y, line in ((4, " This program tests the speed of your computer for "),
                    (5, " simulated downloads and will write the configuration"),
                    (6, " file you wish.")):
        expect_colour(s, 1, y, line, LIGHT_BLUE)
        assert row(s, y).rstrip() == line.rstrip()
    expect_colour(s, 1, 9, "  Select Modem:", LIGHT_CYAN)
    for i, line in enumerate(MENU_LINES):
        expect_colour(s, 1, 11 + i, line, LIGHT_CYAN)
        assert row(s, 11 + i).rstrip() == line
    for y in (1, 3, 7, 8, 10) + tuple(range(21, 26)):
        assert row(s, y).strip() == "", y
    s.send("0")
    assert finish(s) == 0


def test_blank_and_other_keys_keep_the_menu_and_0_quits(game):
    s = start_at_menu(game)
    before = list(s.screen.display)
    for key in (" ", "A", "\r", "x"):
        s.send(key)
        s.settle(0.4)
        assert s.screen.display == before, key
    s.send("0")
    assert finish(s) == 0
    assert config_fil(game) is None


def test_download_screen_and_saving_with_y_but_not_with_n(game):
    s = start_at_menu(game)
    run_download(s, "9", "5000", "3")
    assert text(s, 30, 14, 12) == "AAVFGQHE.KCL"
    assert text(s, 30, 15, 5) == "5000 "
    expect_colour(s, 30, 16, "100%", YELLOW)
    assert text(s, 30, 17, 11) == "57600 baud "
    expect_colour(s, 16, 11, "\u2588" * 50, LIGHT_RED)
    assert text(s, 66, 11, 1) != "\u2588"
    assert "Press CTRL+BREAK to stop at anytime" in row(s, 21)
    expect_colour(s, 1, 22, SAVE_QUESTION, YELLOW)
    for key in ("x", "\r", "1"):  # ignored: the question stays
        s.send(key)
    s.settle(0.4)
    assert SAVE_QUESTION in row(s, 22) and config_fil(game) is None
    s.send("y")
    at_menu(s)
    assert config_fil(game) == b"3\r\n"

    run_download(s, "9", "5000", "42")
    assert text(s, 30, 14, 12) == "BVBHWJTI.VRH"  # the names go on within one run
    s.send("n")
    at_menu(s)
    assert config_fil(game) == b"3\r\n"

    run_download(s, "4", "2000", "42")
    assert text(s, 30, 14, 12) == "EILGUGMD.HTY"
    assert text(s, 30, 17, 10) == "9600 baud "
    s.send("Y")
    at_menu(s)
    assert config_fil(game) == b"42\r\n"
    s.send("0")
    assert finish(s) == 0


def test_invalid_numbers_are_asked_again_on_the_same_line(game):
    s = start_at_menu(game)
    s.send("9")
    s.wait_for_text(SIZE_PROMPT.rstrip())
    expect_colour(s, 1, 3, SIZE_PROMPT.rstrip(), LIGHT_MAGENTA)
    for bad in ("abc", "0", "-5", "1x"):
        s.send(bad + "\r")
        s.settle(0.4)
        assert row(s, 3) == SIZE_PROMPT.ljust(80), bad
        assert row(s, 4).strip() == "", bad
        assert MODIFIER_PROMPT.strip() not in screen(s)
    s.send("5000\r")
    s.wait_for_text(MODIFIER_PROMPT.rstrip())
    assert row(s, 3).rstrip() == SIZE_PROMPT + "5000"
    y = next(i + 1 for i, line in enumerate(s.screen.display) if "The default is 3" in line)
    expect_colour(s, 1, y, MODIFIER_PROMPT.rstrip(), LIGHT_CYAN)
    for bad in ("0", "-3", "32768", "2.5", "x"):
        s.send(bad + "\r")
        s.settle(0.4)
        assert row(s, y) == MODIFIER_PROMPT.ljust(80), bad
        assert SAVE_QUESTION not in screen(s)
    s.send("3\r")
    s.wait_for_text(SAVE_QUESTION)
    s.send("n")
    at_menu(s)
    s.send("0")
    assert finish(s) == 0
    assert config_fil(game) is None


def test_ctrl_c_during_a_download_ends_with_255_and_restores_the_terminal(game):
    s = start_at_menu(game)
    s.send("1")  # 300 baud: about 30 million steps, long enough to break into
    s.wait_for_text(SIZE_PROMPT.rstrip())
    s.send("500000\r")
    s.wait_for_text(MODIFIER_PROMPT.rstrip())
    s.send("3\r")
    s.wait_for_text("300 baud")
    s.send("\x03")
    assert finish(s) == 255
    assert "^C" in screen(s)
    assert SAVE_QUESTION not in screen(s)
    assert config_fil(game) is None


def test_config_fil_that_cannot_be_replaced_is_a_runtime_error(game):
    path = game / "CONFIG.FIL"
    path.write_bytes(b"7\r\n")
    os.chmod(path, 0o444)
    if os.geteuid() == 0 and subprocess.run(["chattr", "+i", str(path)],
                                            capture_output=True).returncode != 0:
        pytest.skip("no way to make a file read-only for root here")
    try:
        s = start_at_menu(game)
        run_download(s, "9", "3000", "5")
        s.send("y")
        s.wait_for_text("Runtime error 5 at CONFIG.FIL")
        assert finish(s) == 5
    finally:
        if os.geteuid() == 0:
            subprocess.run(["chattr", "-i", str(path)], capture_output=True)
        os.chmod(path, 0o644)
    assert config_fil(game) == b"7\r\n"
    assert sorted(os.listdir(game)) == ["CONFIG.FIL", "DISPLAY.DAT", "WIREKIN.CTL"]


def test_through_pipes_the_flow_runs_on_the_plain_console(game):
    """Batch use: keys and lines from standard input, text in order."""
    env = dict(os.environ)
    env.pop("WIREKIN_CONSOLE", None)
    done = subprocess.run([program("speedprobe")], cwd=game, input=b"\r9\n5000\n3\ny0", env=env,
                          capture_output=True, timeout=60)
    assert done.returncode == 0
    out = done.stdout.decode("utf-8", "replace")
    parts = ["Please enter your name below", "THIS IS NOT A DOOR!", "  (0) Quit",
             SIZE_PROMPT, MODIFIER_PROMPT, "AAVFGQHE.KCL", "5000", "57600", " baud", "100%",
             SAVE_QUESTION, "THIS IS NOT A DOOR!"]
    at = 0
    for part in parts:
        at = out.index(part, at) + len(part)
    assert config_fil(game) == b"3\r\n"


def test_help_and_version(game):
    for flag, expect in (("--help", "CONFIG.FIL"), ("--version", "speedprobe ")):
        done = subprocess.run([program("speedprobe"), flag], cwd=game, capture_output=True, timeout=20)
        assert done.returncode == 0
        assert expect in done.stdout.decode()


# The caller's side: the door's line on standard input and output (the local
# console is then headless), with a DOOR.SYS from the "BBS".
DOOR_SYS = ["COM1:", "0", "8", "1", "38400", "Y", "Y", "Y", "Y", "Jane Caller", "Town",
            "555", "555", "secret", "100", "1", "01/01/99", "3600", "60", "GR"]


@pytest.fixture
def door_game(game):
    (game / "DOOR.SYS").write_bytes("".join(line + "\r\n" for line in DOOR_SYS).encode())
    ctl = (game / "WIREKIN.CTL").read_bytes().replace(b"BBSTYPE LOCAL", b"BBSTYPE DOORSYS")
    (game / "WIREKIN.CTL").write_bytes(ctl)
    return game


def caller_session(cwd):
    """The door with its line on the pty (VESTRA_COM1=stdio): what the
    harness reads is exactly what the caller is sent."""
    return Session([program("speedprobe")], cwd=str(cwd), env={"VESTRA_COM1": "stdio"},
                   wrap=False)


def quiet(s, seconds=0.6):
    """The bytes that arrive until the door has been quiet for the time."""
    before = len(s.raw)
    s.settle(seconds)
    return s.raw[before:]


def wait_sent(s, suffix, timeout=15):
    end = time.monotonic() + timeout
    while not s.raw.endswith(suffix):
        assert time.monotonic() < end, s.raw[-400:]
        s.settle(0.1, timeout=0.5)


def menu_bytes(heading):
    """The menu screen as the caller receives it, after the heading's colour
    change (which depends on the colour before)."""
    body = (b"\x1b[2J \r\n" + heading + b"\t\t\t\tTHIS IS NOT A DOOR!\r\n \r\n"
            b"\x1b[0;1;34m This program tests the speed of your computer for \r\n"
            b" simulated downloads and will write the configuration\r\n"
            b" file you wish.\r\n \r\n \r\n"
            b"\x1b[36m  Select Modem:\r\n \r\n")
    return body + b"".join(line.encode() + b"\r\n" for line in MENU_LINES) + b" \r\n"


def test_caller_gets_the_menu_blank_is_ignored_a_redraws_0_quits(door_game):
    s = caller_session(door_game)
    wait_sent(s, b"  (0) Quit\r\n \r\n")
    # Start-up ends in grey on black, so the heading adds bold and blink.
    assert s.raw.endswith(menu_bytes(b"\x1b[1;5;31m"))
    assert quiet(s) == b""
    s.send(" ")
    assert quiet(s) == b""  # a blank is ignored: nothing is sent again
    s.send("A")
    assert quiet(s) == menu_bytes(b"\x1b[5;31m")  # from light cyan: blink added
    s.send("0")
    assert s.wait_exit(15) == 0
    assert quiet(s, 0.2) == b""


def test_caller_hanging_up_at_a_local_prompt_is_carrier_loss(door_game):
    """On a stdio line nobody can answer the local number prompts; the door
    waits on the caller's line and ends as a dropped carrier when it goes."""
    env = dict(os.environ, VESTRA_COM1="stdio")
    env.pop("WIREKIN_CONSOLE", None)
    p = subprocess.Popen([program("speedprobe")], cwd=str(door_game), env=env,
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    sent = b""
    end = time.monotonic() + 15
    while b"(0) Quit" not in sent and time.monotonic() < end:
        sent += os.read(p.stdout.fileno(), 4096)
    p.stdin.write(b"4")
    p.stdin.flush()
    while SIZE_PROMPT.encode() not in sent and time.monotonic() < end:
        sent += os.read(p.stdout.fileno(), 4096)
    assert SIZE_PROMPT.encode() in sent
    time.sleep(0.3)
    assert p.poll() is None  # still waiting for the size
    p.stdin.close()
    assert p.wait(10) == 0
