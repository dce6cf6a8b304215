"""speedprobe dropped into the BBSes of today, each played by a fake launcher
that starts the door as that board does (tests/e2e/bbs_launchers.py), with a
caller on a real socket; and the door log those sessions leave behind."""

import os
import pty
import re
import shutil
import signal
import socket
import subprocess
import sys
import time

import pytest

from test_remote import (DO, IAC, MENU_END, SPEEDPROBE, WILL, WONT, TelnetCaller, TelnetClient,
                         free_tcp_port, make_door_dir, wait_listening)

HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCHER = os.path.join(HERE, "bbs_launchers.py")
LOG_LINE = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d node (\d+) (start|end|sysop) .*$")


def write_ctl(path, *lines):
    (path / "WIREKIN.CTL").write_bytes(("\r\n".join(lines) + "\r\n").encode())


class Launched:
    """A launcher (or super-server) process and the caller it serves."""

    def __init__(self, argv, cwd, env=None):
        self.err = open(cwd / "launcher.err", "wb")
        self.proc = subprocess.Popen(argv, cwd=str(cwd), env=env or dict(os.environ),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=self.err, start_new_session=True)

    def code(self, timeout=20):
        return self.proc.wait(timeout=timeout)

    def close(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        self.err.close()



def launch(tmp_path, cleanup, kind):
    port = free_tcp_port()
    launched = Launched([sys.executable, LAUNCHER, kind, str(port), SPEEDPROBE], tmp_path)
    cleanup.append(launched)
    assert wait_listening(port)
    caller = TelnetCaller.connect(port)
    cleanup.append(caller)
    return launched, caller


def log_lines(path):
    text = path.read_text()
    assert text.endswith("\n")
    return text.splitlines()


def test_door32_socket_handed_over(tmp_path, cleanup):
    """(1) comm type 2 and the socket's number in door32.sys, no VESTRA_COM1:
    the menu arrives, the caller's DO is answered, the caller quits."""
    write_ctl(tmp_path, "BBSTYPE DOOR32", "LOGFILE door.log")
    launched, caller = launch(tmp_path, cleanup, "door32-socket")
    assert caller.wait_for(MENU_END), caller.data
    assert caller.commands == []  # the board negotiated; the door starts nothing
    caller.send(bytes([IAC, DO, 1, IAC, DO, 24]))
    end = time.time() + 5
    while len(caller.commands) < 2 and time.time() < end:
        caller.pump()
    assert caller.commands == [(WILL, 1), (WONT, 24)]
    caller.send("0")
    assert launched.code() == 0
    start, finish = log_lines(tmp_path / "door.log")
    assert re.search(r" node 2 start speedprobe, caller ANN LEE, line fd:\d+, drop file "
                     + re.escape(str(tmp_path / "door32.sys")) + "$", start), start
    assert finish.endswith(" end normal, exit code 0, 0 minutes used"), finish


def test_door32_bridge_raw_is_8bit_clean(tmp_path, cleanup):
    """(2) a passthru socketpair and VESTRA_COM1=fd:N,raw: what looks like
    telnet from the caller is data, and no IAC byte ever reaches the caller."""
    write_ctl(tmp_path, "BBSTYPE DOOR32")
    launched, caller = launch(tmp_path, cleanup, "door32-bridge")
    caller.telnet = False
    assert caller.wait_for(MENU_END), caller.data
    caller.data = b""
    caller.send(bytes([IAC, DO, 1, IAC, WILL, 3]) + b"x")  # not a menu key: menu again
    assert caller.wait_for(MENU_END), caller.data
    caller.send("0")
    assert launched.code() == 0
    caller.wait_for(b"never", timeout=1)
    assert bytes([IAC]) not in caller.data


def test_pty_launcher_with_door_sys_and_stdio(tmp_path, cleanup):
    """(4) the board runs the door on a pty of its own (DOOR.SYS, stdio)."""
    make_door_dir(tmp_path)
    launched, caller = launch(tmp_path, cleanup, "pty")
    caller.telnet = False
    assert caller.wait_for(MENU_END), caller.data
    caller.data = b""
    caller.send("x")
    assert caller.wait_for(MENU_END), caller.data
    caller.send("0")
    assert launched.code() == 0


def tcpserver(tmp_path, cleanup, port, ctl_lines=()):
    make_door_dir(tmp_path, ("LOGFILE door.log", *ctl_lines))
    env = dict(os.environ, VESTRA_COM1="stdio,telnet")
    env.pop("WIREKIN_CONSOLE", None)
    server = Launched(["tcpserver", "-q", "-H", "-R", "127.0.0.1", str(port), SPEEDPROBE],
                      tmp_path, env)
    cleanup.append(server)
    assert wait_listening(port)
    return server


@pytest.mark.skipif(shutil.which("tcpserver") is None, reason="no tcpserver (ucspi-tcp)")
def test_tcpserver_stdio_telnet_puts_the_client_in_character_mode(tmp_path, cleanup):
    """(3) under tcpserver with VESTRA_COM1=stdio,telnet the door offers the
    negotiation; a real telnet client goes to character mode and one key,
    without Enter, quits."""
    port = free_tcp_port()
    tcpserver(tmp_path, cleanup, port)
    caller = TelnetCaller.connect(port)
    cleanup.append(caller)
    assert caller.wait_for(MENU_END), caller.data
    assert (WILL, 1) in caller.commands and (WILL, 3) in caller.commands
    caller.send("0")
    assert caller.wait_for(b"never", timeout=3) is False and caller.closed
    if not os.path.exists("/usr/bin/telnet"):
        return
    client = TelnetClient(port)
    cleanup.append(client)
    assert client.wait_for(b"(0) Quit"), client.raw
    client.type("0")  # no Enter: in line mode the client would hold it back
    assert client.wait_for(b"Connection closed"), client.raw
    lines = log_lines(tmp_path / "door.log")
    assert [l.split(" ", 3)[3].split(",")[0] for l in lines] == ["start speedprobe", "end normal"] * 2
    assert all(" line stdio,telnet," in l for l in lines[::2])


@pytest.mark.parametrize("ctl, files, env, words", [
    (["BBSTYPE DOORSYS"], {}, {"VESTRA_COM1": "stdio"}, ["DOOR.SYS", "file not found"]),
    (["BBSTYPE DOOR32"], {"door32.sys": "2\r\n250\r\n"}, {},
     ["DOOR32.SYS line 2", "COM1", "descriptor 250 is not open"]),
    (["STATUS ON", "BBSTYPE MAGIC"], {}, {"VESTRA_COM1": "stdio"},
     ["Invalid parameter", "WIREKIN.CTL line 2: BBSTYPE MAGIC"]),
    (None, {}, {"VESTRA_COM1": "stdio"}, ["WIREKIN.CTL", "is missing"]),
], ids=["missing-door-sys", "door32-handle-not-open", "invalid-parameter", "no-control-file"])
def test_start_up_failure_is_one_line_on_stderr(tmp_path, ctl, files, env, words):
    """With no terminal for the local screen, a start-up failure is one line
    on standard error naming the file or setting and the reason; the exit
    code stays 0."""
    if ctl is not None:
        write_ctl(tmp_path, *ctl)
    for name, text in files.items():
        (tmp_path / name).write_text(text)
    run_env = dict(os.environ, **env)
    run_env.pop("WIREKIN_CONSOLE", None)
    proc = subprocess.run([SPEEDPROBE], cwd=str(tmp_path), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=20, env=run_env)
    assert proc.returncode == 0
    err = proc.stderr.decode().splitlines()
    assert len(err) == 1, err
    for word in words:
        assert word in err[0], err


def test_log_after_the_caller_hangs_up(tmp_path, cleanup):
    write_ctl(tmp_path, "BBSTYPE DOOR32", "LOGFILE door.log")
    launched, caller = launch(tmp_path, cleanup, "door32-socket")
    assert caller.wait_for(MENU_END), caller.data
    caller.close()
    assert launched.code() == 0
    start, finish = log_lines(tmp_path / "door.log")
    assert LOG_LINE.match(start) and " start speedprobe, caller ANN LEE" in start
    assert LOG_LINE.match(finish) and finish.endswith(" end carrier lost, exit code 0, 0 minutes used")


def test_log_after_idletime(tmp_path, cleanup):
    write_ctl(tmp_path, "BBSTYPE DOOR32", "LOGFILE door.log", "IDLETIME 2")
    launched, caller = launch(tmp_path, cleanup, "door32-socket")
    assert caller.wait_for(MENU_END), caller.data
    assert caller.wait_for(b"No input for 2 seconds, returning to BBS.", timeout=20), caller.data
    assert launched.code() == 0
    start, finish = log_lines(tmp_path / "door.log")
    assert " start speedprobe" in start
    assert finish.endswith(" end idle, exit code 0, 0 minutes used"), finish


def test_twenty_doors_share_one_log(tmp_path):
    """Each door starts and, its caller gone at once, ends: 40 lines from 20
    processes at the same moment, every one whole."""
    log = tmp_path / "shared.log"
    procs = []
    for node in range(1, 21):
        d = tmp_path / f"node{node}"
        d.mkdir()
        make_door_dir(d, (f"LOGFILE {log}",))
        procs.append(subprocess.Popen([SPEEDPROBE, f"/N{node}"], cwd=str(d),
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL,
                                      env=dict(os.environ, VESTRA_COM1="stdio")))
    for p in procs:
        assert p.wait(timeout=60) == 0
    lines = log_lines(log)
    assert len(lines) == 40
    seen = {}
    for line in lines:
        m = LOG_LINE.match(line)
        assert m, line
        seen.setdefault(int(m.group(1)), []).append(m.group(2))
    assert seen == {n: ["start", "end"] for n in range(1, 21)}
