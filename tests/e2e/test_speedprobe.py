"""speedprobe as the sysop runs it: in an 80x25 pseudo-terminal in a copy of
the demo game directory, screens read cell by cell (texts and colours),
CONFIG.FIL bytes, exit codes and terminal modes; and as a door whose caller
is on standard input and output, where every byte sent can be checked."""
import os
import shlex
import shutil
import subprocess
import time

import pexpect
import pyte
import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
EXAMPLES = os.path.join(ROOT, "examples")

SIZE_PROMPT = "  How big of file do you want to test (500000 is best to test): "
MODIFIER_PROMPT = "  The default is 3, what do you want to use: "
SAVE_QUESTION = "  Do you want to save this modifier speed? (Y/N)"
MENU_LINES = ["  (1) 300", "  (2) 1200", "  (3) 2400", "  (4) 9600", "  (5) 14400",
              "  (6) 19200", "  (7) 28800", "  (8) 33600", "  (9) 57600", "  (0) Quit"]

# pyte's colour names to PC hues; the bright half comes with bold.
HUES = {"black": 0, "blue": 1, "green": 2, "cyan": 3, "red": 4, "magenta": 5, "brown": 6,
        "white": 7, "default": 7}
LIGHT_BLUE, LIGHT_CYAN, LIGHT_RED, YELLOW, LIGHT_MAGENTA = 9, 11, 12, 14, 13


def program():
    bin_dir = os.environ.get("WIREKIN_BIN", os.path.join(ROOT, "build", "bin"))
    return os.path.join(bin_dir, "speedprobe")


class BlinkScreen(pyte.Screen):
    """A pyte screen that keeps blink: this pyte has no blink attribute, so
    SGR 5 and 25 are carried in the strikethrough flag, which the console
    never uses."""

    def select_graphic_rendition(self, *attrs, **kwargs):
        mapped, extended = [], 0
        for a in attrs:
            if extended:  # the arguments of 38/48 are colour numbers
                extended -= 1
                mapped.append(a)
                if len(mapped) >= 2 and mapped[-2] in (38, 48):
                    extended = 1 if a == 5 else 3 if a == 2 else 0
                continue
            if a in (38, 48):
                extended = 1
            mapped.append(9 if a == 5 else 29 if a == 25 else a)
        super().select_graphic_rendition(*mapped, **kwargs)


def pc_colour(cell):
    """(foreground 0-15, blinking) of a pyte cell."""
    return HUES.get(cell.fg, -1) + (8 if cell.bold else 0), bool(cell.strikethrough)


@pytest.fixture
def game(tmp_path):
    for name in ("WIREKIN.CTL", "DISPLAY.DAT"):
        shutil.copy(os.path.join(EXAMPLES, name), tmp_path / name)
    return tmp_path


class Session:
    """speedprobe in a pseudo-terminal, started from a shell that saves the
    terminal modes before and after it and its exit code."""

    def __init__(self, cwd, args=(), env=None):
        self.cwd = str(cwd)
        self.screen = BlinkScreen(80, 25)
        self.stream = pyte.ByteStream(self.screen)
        command = " ".join(shlex.quote(a) for a in [program(), *args])
        script = ("trap : INT; stty -g > .stty-before; %s; echo $? > .rc; stty -g > .stty-after"
                  % command)
        full = dict(os.environ)
        full.pop("WIREKIN_CONSOLE", None)
        full["TERM"] = "xterm-256color"
        full.update(env or {})
        self.child = pexpect.spawn("/bin/sh", ["-c", script], cwd=self.cwd, env=full,
                                   dimensions=(25, 80))
        self.received = 0

    def pump(self, timeout=0.1):
        try:
            data = self.child.read_nonblocking(65536, timeout=timeout)
        except pexpect.TIMEOUT:
            return True
        except pexpect.EOF:
            return False
        self.received += len(data)
        self.stream.feed(data)
        return True

    def wait_for(self, text, timeout=15):
        end = time.time() + timeout
        while time.time() < end:
            if any(text in line for line in self.screen.display):
                return
            if not self.pump():
                break
        raise AssertionError("%r not on screen:\n%s" % (text, "\n".join(self.screen.display)))

    def settle(self, quiet=0.4, timeout=10):
        """Reads until nothing has arrived for `quiet` seconds."""
        end = time.time() + timeout
        while time.time() < end:
            before = self.received
            self.pump(quiet)
            if self.received == before:
                return

    def send(self, data):
        self.child.send(data)

    def finish(self, timeout=30):
        end = time.time() + timeout
        while time.time() < end and self.pump():
            pass
        self.child.close()
        with open(os.path.join(self.cwd, ".rc")) as f:
            return int(f.read())

    def modes_kept(self):
        with open(os.path.join(self.cwd, ".stty-before")) as b, \
                open(os.path.join(self.cwd, ".stty-after")) as a:
            return b.read() == a.read()

    def row(self, y):
        """Screen row y (1-based), 80 characters."""
        return self.screen.display[y - 1]

    def text(self, x, y, n):
        return self.row(y)[x - 1:x - 1 + n]

    def colour(self, x, y):
        return pc_colour(self.screen.buffer[y - 1][x - 1])

    def expect_colour(self, x, y, text, fore, blink=False):
        """The text at (x, y), every non-blank cell of it in the colour."""
        assert self.text(x, y, len(text)) == text, self.row(y)
        for i, ch in enumerate(text):
            if ch != " ":
                assert self.colour(x + i, y) == (fore, blink), (y, x + i, ch)

    def at_menu(self):
        self.wait_for("  (0) Quit")
        self.settle()


def start_at_menu(game):
    """A system login (/F) goes straight to the menu."""
    s = Session(game, ["/F"])
    s.at_menu()
    return s


def run_download(s, key, size, modifier):
    s.send(key)
    s.wait_for(SIZE_PROMPT.rstrip())
    s.send(size + "\r")
    s.wait_for(MODIFIER_PROMPT.rstrip())
    s.send(modifier + "\r")
    s.wait_for(SAVE_QUESTION)
    s.settle()


def config_fil(game):
    path = game / "CONFIG.FIL"
    return path.read_bytes() if path.exists() else None


def test_local_login_then_the_menu_screen_cell_by_cell(game):
    s = Session(game)
    s.wait_for("Please enter your name below (or leave blank for Orvan Kestle):")
    s.send("\r")
    s.at_menu()
    s.expect_colour(32, 2, "THIS IS NOT A DOOR!", LIGHT_RED, blink=True)
    assert s.row(2).rstrip() == " " * 31 + "THIS IS NOT A DOOR!"
    for y, line in ((4, " This program tests the speed of your computer for "),
                    (5, " simulated downloads and will write the configuration"),
                    (6, " file you wish.")):
        s.expect_colour(1, y, line, LIGHT_BLUE)
        assert s.row(y).rstrip() == line.rstrip()
    s.expect_colour(1, 9, "  Select Modem:", LIGHT_CYAN)
    for i, line in enumerate(MENU_LINES):
        s.expect_colour(1, 11 + i, line, LIGHT_CYAN)
        assert s.row(11 + i).rstrip() == line
    for y in (1, 3, 7, 8, 10) + tuple(range(21, 26)):
        assert s.row(y).strip() == "", y
    s.send("0")
    assert s.finish() == 0
    assert s.modes_kept()


def test_blank_and_other_keys_keep_the_menu_and_0_quits(game):
    s = start_at_menu(game)
    before = list(s.screen.display)
    for key in (" ", "A", "\r", "x"):
        s.send(key)
        s.settle()
        assert s.screen.display == before, key
    s.send("0")
    assert s.finish() == 0
    assert s.modes_kept()
    assert config_fil(game) is None


def test_download_screen_and_saving_with_y_but_not_with_n(game):
    s = start_at_menu(game)
    run_download(s, "9", "5000", "3")
    assert s.text(30, 14, 12) == "AAVFGQHE.KCL"
    assert s.text(30, 15, 5) == "5000 "
    s.expect_colour(30, 16, "100%", YELLOW)
    assert s.text(30, 17, 11) == "57600 baud "
    s.expect_colour(16, 11, "\u2588" * 50, LIGHT_RED)
    assert s.text(66, 11, 1) != "\u2588"
    assert "Press CTRL+BREAK to stop at anytime" in s.row(21)
    s.expect_colour(1, 22, SAVE_QUESTION, YELLOW)
    for key in ("x", "\r", "1"):  # ignored: the question stays
        s.send(key)
    s.settle()
    assert SAVE_QUESTION in s.row(22) and config_fil(game) is None
    s.send("y")
    s.at_menu()
    assert config_fil(game) == b"3\r\n"

    run_download(s, "9", "5000", "42")
    assert s.text(30, 14, 12) == "BVBHWJTI.VRH"  # the names go on within one run
    s.send("n")
    s.at_menu()
    assert config_fil(game) == b"3\r\n"

    run_download(s, "4", "2000", "42")
    assert s.text(30, 14, 12) == "EILGUGMD.HTY"
    assert s.text(30, 17, 10) == "9600 baud "
    s.send("Y")
    s.at_menu()
    assert config_fil(game) == b"42\r\n"
    s.send("0")
    assert s.finish() == 0
    assert s.modes_kept()


def test_invalid_numbers_are_asked_again_on_the_same_line(game):
    s = start_at_menu(game)
    s.send("9")
    s.wait_for(SIZE_PROMPT.rstrip())
    s.expect_colour(1, 3, SIZE_PROMPT.rstrip(), LIGHT_MAGENTA)
    for bad in ("abc", "0", "-5", "1x"):
        s.send(bad + "\r")
        s.settle()
        assert s.row(3) == SIZE_PROMPT.ljust(80), bad
        assert s.row(4).strip() == "", bad
        assert MODIFIER_PROMPT.strip() not in "\n".join(s.screen.display)
    s.send("5000\r")
    s.wait_for(MODIFIER_PROMPT.rstrip())
    assert s.row(3).rstrip() == SIZE_PROMPT + "5000"
    y = next(i + 1 for i, line in enumerate(s.screen.display) if "The default is 3" in line)
    s.expect_colour(1, y, MODIFIER_PROMPT.rstrip(), LIGHT_CYAN)
    for bad in ("0", "-3", "32768", "2.5", "x"):
        s.send(bad + "\r")
        s.settle()
        assert s.row(y) == MODIFIER_PROMPT.ljust(80), bad
        assert SAVE_QUESTION not in "\n".join(s.screen.display)
    s.send("3\r")
    s.wait_for(SAVE_QUESTION)
    s.send("n")
    s.at_menu()
    s.send("0")
    assert s.finish() == 0
    assert config_fil(game) is None


def test_ctrl_c_during_a_download_ends_with_255_and_restores_the_terminal(game):
    s = start_at_menu(game)
    s.send("1")  # 300 baud: about 30 million steps, long enough to break into
    s.wait_for(SIZE_PROMPT.rstrip())
    s.send("500000\r")
    s.wait_for(MODIFIER_PROMPT.rstrip())
    s.send("3\r")
    s.wait_for("300 baud")
    s.send("\x03")
    assert s.finish() == 255
    assert s.modes_kept()
    assert "^C" in "\n".join(s.screen.display)
    assert SAVE_QUESTION not in "\n".join(s.screen.display)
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
        s.wait_for("Runtime error 5 at CONFIG.FIL")
        assert s.finish() == 5
        assert s.modes_kept()
    finally:
        if os.geteuid() == 0:
            subprocess.run(["chattr", "-i", str(path)], capture_output=True)
        os.chmod(path, 0o644)
    assert config_fil(game) == b"7\r\n"
    assert sorted(os.listdir(game)) == sorted(
        [".rc", ".stty-after", ".stty-before", "CONFIG.FIL", "DISPLAY.DAT", "WIREKIN.CTL"])


def test_through_pipes_the_flow_runs_on_the_plain_console(game):
    """Batch use: keys and lines from standard input, text in order."""
    env = dict(os.environ)
    env.pop("WIREKIN_CONSOLE", None)
    done = subprocess.run([program()], cwd=game, input=b"\r9\n5000\n3\ny0", env=env,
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
        done = subprocess.run([program(), flag], cwd=game, capture_output=True, timeout=20)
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


class Caller:
    """The remote side of a door on stdio: every byte the door sends."""

    def __init__(self, cwd):
        env = dict(os.environ, VESTRA_COM1="stdio", TERM="xterm-256color")
        env.pop("WIREKIN_CONSOLE", None)
        self.child = pexpect.spawn(program(), [], cwd=str(cwd), env=env, dimensions=(25, 80))
        self.sent = b""

    def read_until(self, marker, timeout=15):
        end = time.time() + timeout
        while marker not in self.sent and time.time() < end:
            try:
                self.sent += self.child.read_nonblocking(65536, timeout=0.2)
            except pexpect.TIMEOUT:
                pass
        assert marker in self.sent, self.sent[-400:]

    def quiet(self, seconds=0.6):
        """Everything that arrives within the time."""
        got = b""
        end = time.time() + seconds
        while time.time() < end:
            try:
                got += self.child.read_nonblocking(65536, timeout=0.1)
            except pexpect.TIMEOUT:
                pass
            except pexpect.EOF:
                break
        return got

    def finish(self, timeout=15):
        self.child.expect(pexpect.EOF, timeout=timeout)
        self.child.close()
        return self.child.exitstatus


def menu_bytes(first):
    """The menu screen as the caller receives it; the first one starts from
    the colours start-up left (grey on blue), later ones from light cyan."""
    heading = b"\x1b[1;5;31m" if first else b"\x1b[5;31m"
    body = (b"\x1b[2J \r\n" + heading + b"\t\t\t\tTHIS IS NOT A DOOR!\r\n \r\n"
            b"\x1b[0;1;34m This program tests the speed of your computer for \r\n"
            b" simulated downloads and will write the configuration\r\n"
            b" file you wish.\r\n \r\n \r\n"
            b"\x1b[36m  Select Modem:\r\n \r\n")
    return body + b"".join(line.encode() + b"\r\n" for line in MENU_LINES) + b" \r\n"


def test_caller_gets_the_menu_blank_is_ignored_a_redraws_0_quits(door_game):
    c = Caller(door_game)
    c.read_until(b"  (0) Quit\r\n \r\n")
    first = c.sent[c.sent.rindex(b"\x1b[2J"):]
    assert first.startswith(b"\x1b[2J \r\n\x1b[") and b"\t\t\t\tTHIS IS NOT A DOOR!\r\n" in first
    assert first.endswith(menu_bytes(first=False)[menu_bytes(first=False).index(b"\x1b[0;1;34m"):])
    c.quiet()
    c.child.send(" ")
    assert c.quiet() == b""  # a blank is ignored: nothing is sent again
    c.child.send("A")
    assert c.quiet() == menu_bytes(first=False)
    c.child.send("0")
    assert c.finish() == 0
