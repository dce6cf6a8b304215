"""Run a built program in a pseudo-terminal and look at its screen.

A `Session` starts the program under a small shell wrapper in a pty
(TERM=xterm-256color, 80x25 unless asked otherwise), feeds everything it
prints into a pyte screen, and lets a test type keys, wait for texts, read
cells with their PC colours, and compare the terminal's `stty -g` settings
before and after the program ran.

    from harness import Session, program
    with Session([program("playerdel")], cwd=tmp) as s:
        s.wait_for_text("Please enter")
        s.send("SMITH\\r")
        assert s.wait_exit() == 0
        assert s.stty_before == s.stty_after

Environment: WIREKIN_BIN is the build's bin dir (programs), WIREKIN_TEST_BIN
its tests dir (test-only programs such as con_demo).
"""

import os
import re
import signal
import time

import pexpect
import pyte

# What a PC-style terminal user presses, as xterm sends it.
KEYS = {
    "F1": "\x1bOP", "F2": "\x1bOQ", "F3": "\x1bOR", "F4": "\x1bOS",
    "F5": "\x1b[15~", "F6": "\x1b[17~", "F7": "\x1b[18~", "F8": "\x1b[19~",
    "F9": "\x1b[20~", "F10": "\x1b[21~", "F11": "\x1b[23~", "F12": "\x1b[24~",
    "Up": "\x1b[A", "Down": "\x1b[B", "Right": "\x1b[C", "Left": "\x1b[D",
    "Home": "\x1b[H", "End": "\x1b[F", "PgUp": "\x1b[5~", "PgDn": "\x1b[6~",
    "Ins": "\x1b[2~", "Del": "\x1b[3~",
    "Enter": "\r", "Esc": "\x1b", "Backspace": "\x7f", "Tab": "\t",
    "Ctrl+C": "\x03", "Ctrl+Z": "\x1a", "Ctrl+S": "\x13", "Ctrl+Q": "\x11",
    "Ctrl+A": "\x01", "Ctrl+D": "\x04", "Ctrl+F": "\x06",
}

# pyte's colour names -> PC colour numbers (0-7; bold adds 8).
_PC_COLOUR = {"black": 0, "blue": 1, "green": 2, "cyan": 3, "red": 4,
              "magenta": 5, "brown": 6, "white": 7}

_WRAPPER = ('printf "STTY_BEFORE=%s\\n" "$(stty -g)"; trap : INT; "$@"; rc=$?; '
            'printf "EXIT=%s\\n" "$rc"; printf "STTY_AFTER=%s\\n" "$(stty -g)"')


class _BlinkScreen(pyte.Screen):
    """A pyte screen that keeps blink (SGR 5/25), which pyte drops, in the
    italics slot of each cell; the programs never use italics."""

    # pyte turns bold on for a bright colour (90-97) and leaves it on after a
    # normal one; a terminal does not, so a bright colour here is bold only
    # until the next colour.
    _bright_code = False

    def select_graphic_rendition(self, *attrs, **kwargs):
        mapped = []
        for a in attrs or (0,):
            if a in (5, 6):
                mapped.append(3)
            elif a == 25:
                mapped.append(23)
            elif 90 <= a <= 97:
                mapped += [a - 60, 1]
                self._bright_code = True
            elif (30 <= a <= 37 or a == 39) and self._bright_code:
                mapped += [a, 22]
                self._bright_code = False
            else:
                if a in (0, 1, 22):
                    self._bright_code = False
                mapped.append(a)
        super().select_graphic_rendition(*mapped, **kwargs)

    # REP (CSI n b), which xterm's description offers and pyte lacks:
    # the character drawn last, n more times.
    _last = " "

    def draw(self, data):
        if data:
            self._last = data[-1]
        super().draw(data)

    def repeat_last(self, count=1, **kwargs):
        self.draw(self._last * max(count, 1))


class _RepStream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repeat_last")
    events = pyte.ByteStream.events | {"repeat_last"}


def terminal_screen(cols=80, rows=25):
    """A model of the xterm the programs draw their local screen on, and the
    byte stream that feeds it."""
    screen = _BlinkScreen(cols, rows)
    return screen, _RepStream(screen)


# A stand-in for a job-control shell: runs the program as its own foreground
# process group, reports a stop, and on a typed "fg" line resumes it.
_JOBS = r"""
import os, signal, subprocess, sys
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
def modes():
    return subprocess.run(["stty", "-g"], capture_output=True, text=True).stdout.strip()
print("STTY_BEFORE=" + modes(), flush=True)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpid())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(sys.argv[1], sys.argv[1:])
os.setpgid(pid, pid)
while True:
    _, st = os.waitpid(pid, os.WUNTRACED)
    if os.WIFSTOPPED(st):
        os.tcsetpgrp(0, os.getpgrp())
        print("STOPPED STTY=" + modes(), flush=True)
        while sys.stdin.readline().strip() != "fg":
            pass
        os.tcsetpgrp(0, pid)
        os.killpg(pid, signal.SIGCONT)
        continue
    rc = os.WEXITSTATUS(st) if os.WIFEXITED(st) else 128 + os.WTERMSIG(st)
    os.tcsetpgrp(0, os.getpgrp())
    print("EXIT=%d" % rc, flush=True)
    print("STTY_AFTER=" + modes(), flush=True)
    break
"""


def program(name):
    """Path of a built program: bin dir first, then the tests dir."""
    for var in ("WIREKIN_BIN", "WIREKIN_TEST_BIN"):
        d = os.environ.get(var)
        if d and os.path.isfile(os.path.join(d, name)):
            return os.path.join(d, name)
    raise FileNotFoundError(f"{name} not in WIREKIN_BIN or WIREKIN_TEST_BIN")


class Session:
    """One program in a pty. wrap=False runs it without the shell wrapper
    (then there is no stty comparison; wait_exit gives the exit status, or
    128+signal). jobs=True runs it under a job-control stand-in instead of
    sh, so Ctrl+Z really stops it: `wait_stopped()` then `resume()`."""

    def __init__(self, argv, cwd=None, env=None, rows=25, cols=80, wrap=True, jobs=False):
        full_env = dict(os.environ)
        full_env.pop("WIREKIN_CONSOLE", None)
        full_env["TERM"] = "xterm-256color"
        full_env.update(env or {})
        self.rows, self.cols = rows, cols
        self.wrapped = wrap or jobs
        self.screen = _BlinkScreen(cols, rows)
        self.stream = _RepStream(self.screen)
        self.raw = b""  # everything the pty printed, for byte-level checks
        if jobs:
            cmd, args = "/usr/bin/python3", ["-c", _JOBS] + list(argv)
        elif wrap:
            cmd, args = "/bin/sh", ["-c", _WRAPPER, "sh"] + list(argv)
        else:
            cmd, args = argv[0], list(argv[1:])
        self.child = pexpect.spawn(cmd, args, cwd=cwd, env=full_env,
                                   dimensions=(rows, cols), echo=False)
        self.child.delaybeforesend = None  # keys go out at once, as typed
        self._exit = None
        self._stops = 0
        if self.wrapped:
            self._pump_until(lambda: b"STTY_BEFORE=" in self.raw and
                             b"\n" in self.raw.split(b"STTY_BEFORE=", 1)[1], 5)

    # --- output -----------------------------------------------------------
    def _pump(self, timeout=0.05):
        """Reads what is there (waiting up to timeout); False at end of output."""
        try:
            data = self.child.read_nonblocking(65536, timeout=timeout)
        except pexpect.TIMEOUT:
            return True
        except pexpect.EOF:
            return False
        self.raw += data
        self.stream.feed(data)
        return True

    def _pump_until(self, done, timeout):
        end = time.monotonic() + timeout
        while not done():
            if time.monotonic() > end:
                raise AssertionError("timed out; screen:\n" + self.dump())
            if not self._pump(0.05) and not done():
                raise AssertionError("program ended; screen:\n" + self.dump())

    def settle(self, quiet=0.2, timeout=5):
        """Reads until the program has printed nothing for `quiet` seconds."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            before = len(self.raw)
            if not self._pump(quiet) or len(self.raw) == before:
                return

    def wait_for_text(self, text, timeout=5):
        """Waits until `text` shows anywhere on the screen."""
        self._pump_until(lambda: any(text in line for line in self.screen.display), timeout)

    def screen_text(self, row):
        """Row `row` (1-based) without trailing blanks."""
        return self.screen.display[row - 1].rstrip()

    def dump(self):
        return "\n".join(f"{i + 1:2}|{line}" for i, line in enumerate(self.screen.display))

    def cursor(self):
        """The cursor as 1-based (x, y)."""
        return self.screen.cursor.x + 1, self.screen.cursor.y + 1

    def cell(self, x, y):
        """(char, fg, bg, bold, blink) of the 1-based cell, as pyte has it."""
        c = self.screen.buffer[y - 1][x - 1]
        return c.data, c.fg, c.bg, c.bold, c.italics

    def pc_attr(self, x, y):
        """(foreground 0-15, background 0-7, blink) of the 1-based cell,
        mapped back to PC colours; terminal defaults count as 7 on 0."""
        _, fg, bg, bold, blink = self.cell(x, y)
        f = _PC_COLOUR.get(fg, 7) + (8 if bold else 0)
        b = _PC_COLOUR.get(bg, 0)
        return f, b, bool(blink)

    # --- input ------------------------------------------------------------
    def send(self, text):
        """Types raw text (use "\\r" for Enter)."""
        self.child.send(text)

    def send_key(self, name):
        """Types a named key from KEYS (F1, Up, Ctrl+C, ...)."""
        self.child.send(KEYS[name])

    def resize(self, rows, cols):
        """Changes the pty's size (the program gets SIGWINCH) and the screen's."""
        self.rows, self.cols = rows, cols
        self.screen.resize(rows, cols)
        self.child.setwinsize(rows, cols)

    def ctrl_c(self):
        self.send_key("Ctrl+C")

    # --- the program's end ---------------------------------------------------
    def program_pid(self):
        """Pid of the program itself (the wrapper shell's child when wrapped)."""
        if not self.wrapped:
            return self.child.pid
        end = time.monotonic() + 5
        while time.monotonic() < end:
            path = f"/proc/{self.child.pid}/task/{self.child.pid}/children"
            try:
                kids = open(path).read().split()
            except OSError:
                kids = []
            if kids:
                return int(kids[0])
            time.sleep(0.02)
        raise AssertionError("program did not start")

    def wait_stopped(self, timeout=5):
        """(jobs=True) Waits for the program to stop; gives `stty -g` of the
        terminal while it is stopped."""
        pat = rb"STOPPED STTY=([^\r\n]*)\r?\n"
        self._pump_until(lambda: re.search(pat, self.raw[self._stops:]), timeout)
        m = re.search(pat, self.raw[self._stops:])
        self._stops += m.end()
        return m.group(1).decode()

    def resume(self):
        """(jobs=True) Continues a stopped program, as "fg" does."""
        self.send("fg\n")

    def kill(self, sig=signal.SIGTERM):
        os.kill(self.program_pid(), sig)

    def wait_exit(self, timeout=10):
        """Waits for the program's end and gives its exit code (128+signal
        when a signal ended it)."""
        if self._exit is not None:
            return self._exit
        if self.wrapped:
            self._pump_until(lambda: re.search(rb"STTY_AFTER=[^\r\n]*\r?\n", self.raw), timeout)
            self._exit = int(re.search(rb"EXIT=(\d+)", self.raw).group(1))
        else:
            end = time.monotonic() + timeout
            while self._pump(0.05):
                if time.monotonic() > end:
                    raise AssertionError("no exit; screen:\n" + self.dump())
            self.child.wait()
            st = self.child.exitstatus
            self._exit = st if st is not None else 128 + self.child.signalstatus
        return self._exit

    @property
    def stty_before(self):
        return re.search(rb"STTY_BEFORE=([^\r\n]*)", self.raw).group(1).decode()

    @property
    def stty_after(self):
        self.wait_exit()
        return re.search(rb"STTY_AFTER=([^\r\n]*)", self.raw).group(1).decode()

    def program_output(self):
        """The bytes the program printed (between the wrapper's lines)."""
        start = self.raw.index(b"\n", self.raw.index(b"STTY_BEFORE=")) + 1
        end = self.raw.find(b"EXIT=", start)
        return self.raw[start:end if end >= 0 else len(self.raw)]

    def close(self):
        if self.child.isalive():
            self.child.terminate(force=True)
        self.child.close(force=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
