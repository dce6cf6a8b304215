"""The sysop's console of a headless door: speedprobe runs with no local
screen (WIREKIN_CONSOLE=none) and a caller on a TCP line, and wirekin-attach,
in a pseudo-terminal of its own, shows the door's local screen and types its
local keys."""

import ctypes
import os
import signal
import socket
import struct
import subprocess
import time

import pytest

from harness import KEYS, Session, program
from test_remote import PtyDoor, TelnetCaller, free_tcp_port, make_door_dir

MENU_END = b"  (0) Quit"
EJECT_TEXT = b"The SYSOP has terminated the game and is returning you to the BBS!"


class HeadlessDoor:
    """speedprobe with a headless console, its caller on listen:, serving
    its screen in attach_dir; standard error goes to a file."""

    def __init__(self, game, attach_dir, node=1, env_extra=None):
        self.port = free_tcp_port()
        self.game = game
        env = dict(os.environ, WIREKIN_CONSOLE="none",
                   VESTRA_COM1=f"listen:127.0.0.1:{self.port}")
        env.pop("WIREKIN_ATTACH_DIR", None)
        if attach_dir is not None:
            env["WIREKIN_ATTACH_DIR"] = str(attach_dir)
        env.update(env_extra or {})
        for name in [k for k, v in env.items() if v is None]:
            del env[name]
        self.errors = game / "stderr.txt"
        with open(self.errors, "wb") as err:
            self.proc = subprocess.Popen([program("speedprobe"), f"/N{node}"], cwd=str(game),
                                         env=env, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=err)
        self.caller = TelnetCaller.connect(self.port)

    def menu(self):
        assert self.caller.wait_for(MENU_END), self.caller.data
        self.caller.data = b""

    def log(self):
        path = self.game / "door.log"
        return path.read_text() if path.exists() else ""

    def stderr(self):
        return self.errors.read_text()

    def wait(self, timeout=20):
        return self.proc.wait(timeout=timeout)

    def close(self):
        self.caller.close()
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def game_dir(path, name="ANN LEE"):
    path.mkdir(exist_ok=True)
    make_door_dir(path, ctl_lines=("LOGFILE door.log",))
    lines = (path / "DOOR.SYS").read_bytes().split(b"\r\n")
    lines[9] = name.encode()
    (path / "DOOR.SYS").write_bytes(b"\r\n".join(lines))
    return path


def attach(attach_dir, *args, rows=25, cols=80):
    return Session([program("wirekin-attach"), *args], rows=rows, cols=cols,
                   env={"WIREKIN_ATTACH_DIR": str(attach_dir)})


def attach_list(attach_dir):
    r = subprocess.run([program("wirekin-attach"), "--list"], capture_output=True, text=True,
                       env=dict(os.environ, WIREKIN_ATTACH_DIR=str(attach_dir)), timeout=10)
    assert r.returncode == 0, r.stderr
    return r.stdout.splitlines()


def wait_until(done, timeout=10):
    end = time.monotonic() + timeout
    while not done():
        assert time.monotonic() < end, "timed out"
        time.sleep(0.02)


def wait_socket(path):
    wait_until(lambda: path.exists())


@pytest.fixture
def door(tmp_path, cleanup):
    d = HeadlessDoor(game_dir(tmp_path / "game"), tmp_path / "attach")
    cleanup.append(d)
    d.menu()
    return d


def test_attach_see_the_menu_and_eject_the_caller(tmp_path, door, cleanup):
    con = attach(tmp_path / "attach")
    cleanup.append(con)
    con.wait_for_text("(0) Quit")
    assert b"Attached to node 1 (speedprobe, caller ANN LEE). Ctrl+] detaches.\r\n" in con.raw
    con.send_key("F10")
    assert door.caller.wait_for(EJECT_TEXT), door.caller.data
    assert con.wait_exit() == 0
    assert b"Node 1 has ended." in con.program_output()
    assert con.stty_after == con.stty_before
    assert door.wait() == 0
    assert not (tmp_path / "attach" / "node1.sock").exists()
    log = door.log()
    assert "console attached (uid 0, 80x25 xterm-256color)" in log
    assert "console detached (uid 0)" in log
    assert log.index("console detached") < log.index(" end eject")


def test_the_sysop_answers_both_prompts_and_the_caller_saves(tmp_path, door, cleanup):
    con = attach(tmp_path / "attach")
    cleanup.append(con)
    con.wait_for_text("(0) Quit")
    door.caller.send("9")
    con.wait_for_text("How big of file")
    con.send("20\r")
    con.wait_for_text("what do you want to use")
    con.send("1\r")
    assert door.caller.wait_for(b"Do you want to save", timeout=30), door.caller.data
    door.caller.send("Y")
    door.menu()
    assert (tmp_path / "game" / "CONFIG.FIL").exists()
    door.caller.send("0")
    assert door.wait() == 0
    assert con.wait_exit() == 0
    assert con.stty_after == con.stty_before


def test_a_runtime_error_ends_the_console_and_removes_the_socket(tmp_path, door, cleanup):
    (tmp_path / "game" / "CONFIG.FIL").mkdir()  # the save cannot replace it
    con = attach(tmp_path / "attach")
    cleanup.append(con)
    con.wait_for_text("(0) Quit")
    door.caller.send("9")
    con.wait_for_text("How big of file")
    con.send("20\r")
    con.wait_for_text("what do you want to use")
    con.send("1\r")
    assert door.caller.wait_for(b"Do you want to save", timeout=30), door.caller.data
    door.caller.send("Y")
    con.wait_for_text("Runtime error")
    assert door.wait() != 0
    assert con.wait_exit() == 0
    assert con.stty_after == con.stty_before
    assert not (tmp_path / "attach" / "node1.sock").exists()


def test_detach_leaves_the_door_running(tmp_path, door, cleanup):
    con = attach(tmp_path / "attach")
    cleanup.append(con)
    con.wait_for_text("(0) Quit")
    con.send("\x1d")  # Ctrl+]
    assert con.wait_exit() == 0
    assert b"Detached from node 1." in con.program_output()
    assert con.stty_after == con.stty_before
    wait_until(lambda: "console detached" in door.log())
    assert door.proc.poll() is None
    door.caller.send("9")
    assert door.caller.wait_for(b"How big of file"), door.caller.data
    row = attach_list(tmp_path / "attach")[1].split()
    assert row[:2] == ["1", "speedprobe"] and row[-2] == "0"


def test_ctrl_c_on_the_console_is_the_break_key(tmp_path, door, cleanup):
    con = attach(tmp_path / "attach")
    cleanup.append(con)
    con.wait_for_text("(0) Quit")
    con.send_key("Ctrl+C")
    assert door.wait() == 255
    assert con.wait_exit() == 0
    assert con.stty_after == con.stty_before
    assert not (tmp_path / "attach" / "node1.sock").exists()


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGHUP])
def test_the_client_restores_its_terminal_when_killed(tmp_path, door, cleanup, sig):
    con = attach(tmp_path / "attach")
    cleanup.append(con)
    con.wait_for_text("(0) Quit")
    con.kill(sig)
    assert con.wait_exit() == 0
    assert con.stty_after == con.stty_before
    assert door.proc.poll() is None


def test_a_stopped_console_never_holds_the_door_up(tmp_path, door, cleanup):
    """One console is stopped for the whole speed test; the other answers the
    prompts, the test runs to its end, and the stopped one catches up."""
    stopped = attach(tmp_path / "attach")
    live = attach(tmp_path / "attach")
    cleanup += [stopped, live]
    stopped.wait_for_text("(0) Quit")
    live.wait_for_text("(0) Quit")
    os.kill(stopped.program_pid(), signal.SIGSTOP)
    try:
        door.caller.send("9")
        live.wait_for_text("How big of file")
        live.send("20\r")
        live.wait_for_text("what do you want to use")
        live.send("1\r")
        assert door.caller.wait_for(b"Do you want to save", timeout=30), door.caller.data
        live.wait_for_text("Do you want to save")
    finally:
        os.kill(stopped.program_pid(), signal.SIGCONT)
    stopped.wait_for_text("Do you want to save", timeout=20)
    door.caller.send("N")
    door.menu()
    live.wait_for_text("(0) Quit")
    stopped.wait_for_text("(0) Quit")


def on_both(con, local, text, timeout=10):
    """Waits for text on the attached console and the door's own terminal,
    reading both meanwhile so neither terminal fills up."""
    end = time.monotonic() + timeout
    while not (any(text in line for line in con.screen.display) and text in local.text()):
        assert time.monotonic() < end, con.dump() + "\n" + local.text()
        con._pump(0.02)
        local.pump(0.02)


def test_a_door_with_its_own_terminal_shares_it(tmp_path, cleanup):
    """Both screens show the door, both keyboards type: the local one answers
    the first number prompt, the attached one the second."""
    port = free_tcp_port()
    local = PtyDoor(game_dir(tmp_path / "game"), {"VESTRA_COM1": f"listen:127.0.0.1:{port}",
                                                  "WIREKIN_ATTACH_DIR": str(tmp_path / "a")})
    cleanup.append(local)
    caller = TelnetCaller.connect(port)
    cleanup.append(caller)
    assert caller.wait_for(MENU_END, door=local), caller.data
    con = attach(tmp_path / "a")
    cleanup.append(con)
    con.wait_for_text("(0) Quit")
    caller.send("9")
    on_both(con, local, "How big of file")
    local.type("20\r")
    on_both(con, local, "what do you want to use")
    con.send("1\r")
    assert caller.wait_for(b"Do you want to save", timeout=30, door=local), caller.data
    assert local.wait_for("Do you want to save")
    caller.send("N")
    assert caller.wait_for(MENU_END, door=local)
    caller.send("0")
    assert local.finish() == 0
    assert local.terminal_restored()
    assert con.wait_exit() == 0


def test_resize_redraws_for_the_new_size(tmp_path, door, cleanup):
    con = attach(tmp_path / "attach", rows=15, cols=60)
    cleanup.append(con)
    con.wait_for_text("Select Modem")
    assert not any("(0) Quit" in line for line in con.screen.display)  # row 20 does not fit
    con.resize(30, 100)
    con.wait_for_text("(0) Quit")
    assert con.screen_text(20) == "  (0) Quit"


# ----------------------------------------------------------------------------
# Who gets in


def hello(rows=25, cols=80, term=b"xterm"):
    payload = struct.pack(">HH", rows, cols) + term
    return b"H" + struct.pack(">H", len(payload)) + payload


def read_message(sock, timeout=5):
    """The first message the door sends (type, payload), or None at the end."""
    sock.settimeout(timeout)
    data = b""
    while len(data) < 3 or len(data) < 3 + struct.unpack(">H", data[1:3])[0]:
        chunk = sock.recv(65536)
        if not chunk:
            return None
        data += chunk
    n = struct.unpack(">H", data[1:3])[0]
    return data[:1], data[3:3 + n]


def connect_as(path, uid):
    """Connects from a child whose effective uid is uid, keeping root's file
    system uid so the 0700 directory does not stop it before the door's own
    check; gives the first message the door sent, or None when it closed."""
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        try:
            os.close(read_end)
            os.setresuid(uid, uid, 0)
            ctypes.CDLL(None, use_errno=True).setfsuid(0)
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.connect(str(path))
            try:
                s.sendall(hello())
                m = read_message(s)
            except (BrokenPipeError, ConnectionResetError):
                m = None  # closed at once
            os.write(write_end, b"none" if m is None else m[0] + m[1])
        except Exception as e:  # reported to the parent
            os.write(write_end, f"error {e}".encode())
        os._exit(0)
    os.close(write_end)
    out = b""
    while chunk := os.read(read_end, 4096):
        out += chunk
    os.close(read_end)
    os.waitpid(pid, 0)
    return out


def test_another_user_is_refused_and_logged(tmp_path, door):
    path = tmp_path / "attach" / "node1.sock"
    assert connect_as(path, 65534) == b"none"
    wait_until(lambda: "console refused: uid 65534 is not the door's user" in door.log())
    assert connect_as(path, 0).startswith(b"I")


def test_a_fifth_console_gets_a_refusal(tmp_path, door, cleanup):
    path = str(tmp_path / "attach" / "node1.sock")
    consoles = []
    for _ in range(4):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        cleanup.append(s)
        s.connect(path)
        s.sendall(hello())
        assert read_message(s)[0] == b"I"
        consoles.append(s)
    fifth = attach(tmp_path / "attach")
    cleanup.append(fifth)
    assert fifth.wait_exit() == 1
    assert b"4 consoles are already attached to node 1." in fifth.program_output()
    assert fifth.stty_after == fifth.stty_before
    assert "console refused: 4 consoles are already attached" in door.log()
    consoles[0].close()
    wait_until(lambda: door.log().count("console detached") == 1)
    again = attach(tmp_path / "attach")
    cleanup.append(again)
    again.wait_for_text("(0) Quit")


def make_unsafe(kind, tmp_path):
    d = tmp_path / "attach"
    if kind == "open":
        d.mkdir()
        d.chmod(0o777)
    elif kind == "link":
        (tmp_path / "real").mkdir(mode=0o700)
        d.symlink_to(tmp_path / "real")
    else:
        d.mkdir(mode=0o700)
        os.chown(d, 65534, 65534)
    return d


@pytest.mark.parametrize("kind,why", [("open", "is open to group or others"),
                                      ("link", "is a symbolic link"),
                                      ("owner", "is not owned by uid 0")])
def test_an_unsafe_directory_serves_nothing(tmp_path, cleanup, kind, why):
    d = make_unsafe(kind, tmp_path)
    door = HeadlessDoor(game_dir(tmp_path / "game"), d)
    cleanup.append(door)
    door.menu()
    line = f"attach directory {d} {why}, no console served"
    assert door.stderr().count(line) == 1, door.stderr()
    assert line in door.log()
    assert not any(p.name.endswith(".sock") for p in d.iterdir())
    con = attach(d)
    cleanup.append(con)
    assert con.wait_exit() == 1
    assert b"cannot connect to " + str(d / "node1.sock").encode() in con.program_output()
    door.caller.send("0")
    assert door.wait() == 0


def test_attachdir_from_the_control_file(tmp_path, cleanup):
    game = game_dir(tmp_path / "game")
    where = tmp_path / "Sock Dir"
    with open(game / "WIREKIN.CTL", "ab") as f:
        f.write(f"ATTACHDIR {where}\r\n".encode())
    door = HeadlessDoor(game, None)
    cleanup.append(door)
    door.menu()
    assert (where / "node1.sock").exists()
    door.caller.send("0")
    assert door.wait() == 0
    assert not (where / "node1.sock").exists()


def test_attach_off_and_a_path_too_long(tmp_path, cleanup):
    game = game_dir(tmp_path / "game")
    with open(game / "WIREKIN.CTL", "ab") as f:
        f.write(b"ATTACH OFF\r\n")
    off = HeadlessDoor(game, tmp_path / "attach")
    cleanup.append(off)
    off.menu()
    assert not (tmp_path / "attach").exists()
    long_dir = tmp_path / ("d" * 120)
    far = HeadlessDoor(game_dir(tmp_path / "game2"), long_dir)
    cleanup.append(far)
    far.menu()
    assert far.stderr().count("attach socket path too long") == 1, far.stderr()


def test_stale_socket_replaced_and_second_door_on_a_node(tmp_path, cleanup):
    d = tmp_path / "attach"
    d.mkdir(mode=0o700)
    stale = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    stale.bind(str(d / "node1.sock"))
    stale.close()  # the file stays, nothing listens
    first = HeadlessDoor(game_dir(tmp_path / "g1", "ANN LEE"), d)
    cleanup.append(first)
    first.menu()
    second = HeadlessDoor(game_dir(tmp_path / "g2", "BOB ROE"), d)
    cleanup.append(second)
    second.menu()
    third = HeadlessDoor(game_dir(tmp_path / "g3", "CY DEE"), d, node=2)
    cleanup.append(third)
    third.menu()
    other = d / f"node1-{second.proc.pid}.sock"
    assert sorted(p.name for p in d.iterdir()) == sorted(["node1.sock", other.name,
                                                          "node2.sock"])
    (d / "node7.sock").touch()  # no socket at all: skipped
    rows = attach_list(d)
    assert rows[0].split() == ["NODE", "PROGRAM", "CALLER", "MINUTES", "LINE", "CONSOLES",
                               "SOCKET"]
    by_socket = {r.split()[-1]: r for r in rows[1:]}
    assert set(by_socket) == {str(d / "node1.sock"), str(other), str(d / "node2.sock")}
    assert "ANN LEE" in by_socket[str(d / "node1.sock")]
    assert "BOB ROE" in by_socket[str(other)]
    assert by_socket[str(d / "node2.sock")].split()[:2] == ["2", "speedprobe"]
    assert "console attached" not in first.log()  # a list query is no attach
    con = attach(d, str(other))
    cleanup.append(con)
    con.wait_for_text("(0) Quit")
    assert b"caller BOB ROE" in con.raw
    second.caller.send("0")
    assert second.wait() == 0
    assert con.wait_exit() == 0
    assert not other.exists()
    first.proc.send_signal(signal.SIGTERM)
    first.wait()
    assert not (d / "node1.sock").exists()


def test_default_directories_and_another_users_doors(tmp_path, cleanup):
    """With no directory given the door serves in wirekin-<uid> of the
    temporary directory; root finds it there by --user, and the sysop's own
    XDG_RUNTIME_DIR does not hide it."""
    door = HeadlessDoor(game_dir(tmp_path / "game"), None,
                        env_extra={"TMPDIR": str(tmp_path), "XDG_RUNTIME_DIR": None})
    cleanup.append(door)
    door.menu()
    served = tmp_path / f"wirekin-{os.getuid()}"
    assert (served / "node1.sock").exists()
    assert oct(served.stat().st_mode & 0o777) == "0o700"
    env = dict(os.environ, TMPDIR=str(tmp_path), XDG_RUNTIME_DIR=str(tmp_path / "run"))
    env.pop("WIREKIN_ATTACH_DIR", None)
    for args in (["--list"], ["--user", "root", "--list"]):
        r = subprocess.run([program("wirekin-attach"), *args], capture_output=True, text=True,
                           env=env, timeout=10)
        assert r.returncode == 0 and str(served / "node1.sock") in r.stdout, (args, r.stdout)
    r = subprocess.run([program("wirekin-attach"), "--user", "nobody", "--list"],
                       capture_output=True, text=True, env=env, timeout=10)
    assert r.returncode == 0 and "No door is serving in" in r.stdout, r.stdout
    con = Session([program("wirekin-attach"), "--user", "root"], env={
        "TMPDIR": str(tmp_path), "XDG_RUNTIME_DIR": str(tmp_path / "run"),
        "WIREKIN_ATTACH_DIR": ""})
    cleanup.append(con)
    con.wait_for_text("(0) Quit")
    door.caller.send("0")
    assert door.wait() == 0
    assert con.wait_exit() == 0
    assert not (served / "node1.sock").exists()


def test_cannot_connect_says_where_and_why(tmp_path):
    d = tmp_path / "none"
    con = attach(d, "3")
    assert con.wait_exit() == 1
    assert (f"cannot connect to {d}/node3.sock: No such file or directory".encode()
            in con.program_output())
    assert con.stty_after == con.stty_before
    con.close()
