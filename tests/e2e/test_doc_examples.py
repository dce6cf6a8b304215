"""The docs' examples run as written: each command line is read from its
page (doc_examples.py) and run with only the paths and ports swapped for
the test's own."""
import os
import re
import shutil
import socket
import subprocess
import sys

import pytest

from doc_examples import ROOT, indented_lines, line_starting, page, section, table_value
from harness import Session, program
from test_bbs_launchers import Launched, log_lines, write_ctl
from test_remote import (MENU_END, SPEEDPROBE, WILL, TelnetCaller, free_tcp_port,
                         make_door_dir, wait_listening)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from e2e_tools import player_record  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCHER = os.path.join(HERE, "bbs_launchers.py")
BIN = os.path.dirname(SPEEDPROBE)


def swap(text, tmp_path, port=None):
    text = text.replace("/usr/local/bin/speedprobe", SPEEDPROBE).replace("/srv/wirekin", str(tmp_path))
    text = text.replace("/var/log/bbs/wirekin.err", str(tmp_path / "wirekin.err"))
    text = text.replace("/var/log/wirekin.err", str(tmp_path / "wirekin.err"))
    if port is not None:
        text = text.replace("2323", str(port))
    return text


def shell_env():
    env = dict(os.environ, PATH=BIN + os.pathsep + os.environ["PATH"])
    env.pop("WIREKIN_CONSOLE", None)
    env.pop("VESTRA_COM1", None)
    return env


def test_first_telnet_example_sends_utf8(tmp_path, cleanup):
    """running-as-a-door.md's first example (without the shell's "&": the
    sysop's terminal is the test's pty) is a UTF-8 line: what the caller
    gets is UTF-8 and starts with the clear and cursor home a ,utf8 line
    sends."""
    make_door_dir(tmp_path)
    line = line_starting(section(page("running-as-a-door.md"), "## Trying it with a telnet client"),
                         "VESTRA_COM1=listen:")
    assert line.endswith(" speedprobe &")
    port = free_tcp_port()
    door = Session(["/bin/sh", "-c", swap(line[:-2], tmp_path, port)], cwd=tmp_path, env=shell_env())
    cleanup.append(door)
    assert wait_listening(port)
    caller = TelnetCaller.connect(port)
    cleanup.append(caller)
    assert caller.wait_for(MENU_END), caller.data
    caller.data.decode("utf-8")
    assert b"\x1b[2J\x1b[H" in caller.data
    caller.send("0")
    assert door.wait_exit(timeout=20) == 0


@pytest.mark.parametrize("doc, heading, server", [
    ("running-as-a-door.md", "## Trying it with a telnet client", "socat"),
    ("bbs-setup.md", "## socat", "socat"),
    ("bbs-setup.md", "## tcpserver (ucspi-tcp)", "tcpserver"),
], ids=["socat-try-it", "socat-board-page", "tcpserver-board-page"])
def test_super_server_line(tmp_path, cleanup, doc, heading, server):
    """socat or tcpserver starts a door per caller, which offers character
    mode itself."""
    if shutil.which(server) is None:
        pytest.skip(f"no {server}")
    make_door_dir(tmp_path, ("LOGFILE door.log",))
    text = section(page(doc), heading)
    line = next(l for l in indented_lines(text) if f" {server} " in l)
    port = free_tcp_port()
    server = Launched(["/bin/sh", "-c", swap(line, tmp_path, port)], tmp_path, shell_env())
    cleanup.append(server)
    assert wait_listening(port)
    for _ in range(2):  # fork: a door for each caller in turn
        caller = TelnetCaller.connect(port)
        cleanup.append(caller)
        assert caller.wait_for(MENU_END, timeout=20), caller.data
        assert (WILL, 1) in caller.commands and (WILL, 3) in caller.commands
        caller.send("0")
        assert caller.wait_for(b"never", timeout=3) is False and caller.closed
    ends = [l for l in log_lines(tmp_path / "door.log") if " end " in l]
    assert len(ends) == 2 and all(" end normal, exit code 0" in l for l in ends), ends


def synchronet_entry(heading):
    return section(section(page("bbs-setup.md"), "## Synchronet"), heading)


def test_synchronet_socket_entry(tmp_path, cleanup):
    """The socket entry's command line, expanded as Synchronet does, under
    the fake pass-through board: menu, "0" quits, the log names the node
    from DOOR32.SYS and the drop file as written."""
    entry = synchronet_entry("### Socket and DOOR32.SYS")
    cmdline = table_value(entry, "Command Line")
    assert len(cmdline) <= 100  # SCFG keeps 100 characters
    assert "%H,raw " in cmdline and ",utf8" not in cmdline and ",detect" not in cmdline
    write_ctl(tmp_path, "BBSTYPE DOOR32", "LOGFILE door.log")
    port = free_tcp_port()
    env = dict(os.environ, FAKE_BBS_CHARSET="utf8")
    launched = Launched([sys.executable, LAUNCHER, "synchronet", str(port), swap(cmdline, tmp_path)],
                        tmp_path, env)
    cleanup.append(launched)
    assert wait_listening(port)
    caller = TelnetCaller.connect(port)
    cleanup.append(caller)
    assert caller.wait_for(MENU_END), caller.data
    caller.send("0")
    assert launched.code() == 0
    start = log_lines(tmp_path / "door.log")[0]
    assert " node 2 start " in start and start.endswith(f"drop file {tmp_path}/door32.sys")


def test_synchronet_stdio_entry_logs_the_node(tmp_path, cleanup):
    """The stdio entry's command line with %n and %# expanded, on the pty
    launcher: DOOR.SYS names no node, /N%# does."""
    entry = synchronet_entry("### Standard I/O and DOOR.SYS")
    cmdline = table_value(entry, "Command Line")
    assert len(cmdline) <= 100 and "/N%#" in cmdline
    make_door_dir(tmp_path, ("LOGFILE door.log",))
    words = swap(cmdline, tmp_path).replace("%n", str(tmp_path) + "/").replace("%#", "3").split()
    port = free_tcp_port()
    launched = Launched([sys.executable, LAUNCHER, "pty", str(port), *words], tmp_path)
    cleanup.append(launched)
    assert wait_listening(port)
    caller = TelnetCaller.connect(port)
    caller.telnet = False
    cleanup.append(caller)
    assert caller.wait_for(MENU_END), caller.data
    caller.send("0")
    assert launched.code() == 0
    assert " node 3 start speedprobe" in log_lines(tmp_path / "door.log")[0]


def test_enigma_socket_wrapper(tmp_path, cleanup):
    """The wrapper printed on the page is examples/bbs/enigma-socket-door.sh;
    run by a fake ENiGMA½ that listens on {srvPort}, gives it an empty
    environment (env: replaces it) and is the caller on that connection."""
    entry = section(page("bbs-setup.md"), "## ENiGMA½")
    start = entry.index("    #!/bin/sh")
    printed = "\n".join(l[4:] for l in entry[start:].split("\n\n", 1)[0].split("\n")) + "\n"
    with open(os.path.join(ROOT, "examples", "bbs", "enigma-socket-door.sh")) as f:
        assert f.read() == printed
    wrapper = tmp_path / "enigma-socket-door.sh"
    wrapper.write_text(swap(printed, tmp_path))
    wrapper.chmod(0o755)
    drop_dir = tmp_path / "drop" / "node1"
    drop_dir.mkdir(parents=True)
    make_door_dir(tmp_path, ("LOGFILE door.log",))
    (tmp_path / "WIREKIN.CTL").write_bytes(b"BBSTYPE DOORSYS\r\nLOGFILE door.log\r\n")
    os.rename(tmp_path / "DOOR.SYS", drop_dir / "DOOR.SYS")
    board = socket.socket()
    board.bind(("127.0.0.1", 0))
    board.listen(1)
    srv_port = board.getsockname()[1]
    door = subprocess.Popen([str(wrapper), str(srv_port), str(drop_dir)], env={},
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        board.settimeout(15)
        conn, _ = board.accept()
        caller = TelnetCaller(conn, telnet=False)
        cleanup.append(caller)
        assert caller.wait_for(MENU_END), caller.data
        caller.send("0")
        assert door.wait(timeout=20) == 0
    finally:
        board.close()
        if door.poll() is None:
            door.kill()
            door.wait()
    assert (tmp_path / "wirekin.err").read_bytes() == b""
    assert log_lines(tmp_path / "door.log")[0].endswith(f"drop file {drop_dir}/DOOR.SYS")


@pytest.mark.parametrize("bbstype, name", [("DOORSYS", "DOOR.SYS"), ("DOOR32", "DOOR32.SYS")])
def test_sample_drop_files(tmp_path, bbstype, name):
    """examples/dropfiles/ read as docs/door-kit.md says: Ann Lee, level 100,
    60 minutes, ANSI, on COM1."""
    write_ctl(tmp_path, f"BBSTYPE {bbstype}")
    drop_dir = os.path.join(ROOT, "examples", "dropfiles")
    out = subprocess.run([SPEEDPROBE, "--check", f"/P{drop_dir}"], cwd=str(tmp_path),
                         stdin=subprocess.DEVNULL, capture_output=True, timeout=30,
                         env=dict(os.environ, WIREKIN_CONSOLE="none", VESTRA_COM1="stdio"))
    fields = dict(l.split(": ", 1) for l in out.stdout.decode().splitlines() if ": " in l)
    assert fields["user_first_name"] == "ANN" and fields["user_last_name"] == "LEE"
    assert fields["security_level"] == "100" and fields["time_left"] == "60"
    assert fields["graphics_mode"] == "3" and fields["com_port"] == "1"
    assert fields["local_session"] == "0"


def test_playerdel_prefix_example(tmp_path):
    """tools.md's warning: with SMITH stored before SMITHERS, Smithers deletes SMITH."""
    assert "typing `Smithers` deletes SMITH" in page("tools.md")
    records = [player_record("SMITH", seed=1), player_record("SMITHERS", seed=2)]
    (tmp_path / "PLAYER.DAT").write_bytes(b"".join(records))
    subprocess.run([program("playerdel")], cwd=str(tmp_path), input=b"Smithers\n",
                   capture_output=True, timeout=30, env=dict(os.environ, WIREKIN_CONSOLE="plain"))
    data = (tmp_path / "PLAYER.DAT").read_bytes()
    size = len(records[0])
    assert data[4340] == 1 and data[62:82] == b" " * 20  # SMITH is gone
    assert data[size:] == records[1]  # SMITHERS is untouched
