"""Synchronet's pass-through socket, played by the `synchronet` launcher of
bbs_launchers.py: the board does the caller's telnet and character set
itself and hands the door a loopback socket (%H), so the door's line is
`fd:%H,raw` with no character-set suffix. The door here is `status_door`,
which reports each key it reads and shows section D of DISPLAY.DAT on "d"."""
import os
import sys

from doc_examples import page, section, table_value
from harness import program
from test_bbs_launchers import Launched, write_ctl
from test_remote import IAC, TelnetCaller, free_tcp_port, wait_listening

HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCHER = os.path.join(HERE, "bbs_launchers.py")
# What the door sends raw from its display file: CP437 "é", a box line, FFh.
SECTION = b"D[caf\x82 \xc4\xc4 \xff]\r\n"


def start(tmp_path, cleanup, charset):
    write_ctl(tmp_path, "BBSTYPE DOOR32")
    (tmp_path / "DISPLAY.DAT").write_bytes(SECTION)
    port = free_tcp_port()
    env = dict(os.environ, FAKE_BBS_CHARSET=charset)
    entry = section(section(page("bbs-setup.md"), "## Synchronet"), "### Socket and DOOR32.SYS")
    cmdline = table_value(entry, "Command Line").replace("/usr/local/bin/speedprobe",
                                                         program("status_door"))
    launched = Launched([sys.executable, LAUNCHER, "synchronet", str(port), cmdline], tmp_path, env)
    cleanup.append(launched)
    assert wait_listening(port)
    caller = TelnetCaller.connect(port)
    cleanup.append(caller)
    caller.telnet = False  # the wire as it is: the board's own framing stays visible
    assert caller.wait_for(b"Status door for ANN LEE"), caller.data
    return launched, caller


def test_ffh_once_each_way_for_a_cp437_caller(tmp_path, cleanup):
    """The door's FFh reaches the caller as the board's one IAC IAC (not the
    four bytes of a door that doubled it too), and the caller's FFh, which
    the board unframes to one byte, reaches the door as a key."""
    launched, caller = start(tmp_path, cleanup, "cp437")
    caller.data = b""
    caller.send(b"d")
    assert caller.wait_for(b"]"), caller.data
    shown = caller.data[caller.data.index(b"[") : caller.data.index(b"]") + 1]
    assert shown == b"[caf\x82 \xc4\xc4 \xff\xff]", shown
    caller.send(bytes([IAC, IAC]))
    assert caller.wait_for(b"Key 255 remote"), caller.data
    caller.send(b"q")
    assert launched.code() == 0


def test_utf8_caller_sees_each_character_encoded_once(tmp_path, cleanup):
    """The board turns the door's CP437 into UTF-8: a door that sent UTF-8
    itself (,utf8) would show "├⌐" for "é"; and the caller's UTF-8 "é"
    arrives as the one CP437 byte 82h."""
    launched, caller = start(tmp_path, cleanup, "utf8")
    caller.data = b""
    caller.send(b"d")
    assert caller.wait_for("]".encode()), caller.data
    shown = caller.data[caller.data.index(b"[") : caller.data.index(b"]") + 1].decode("utf-8")
    assert shown == "[café ── \u00a0]", shown
    caller.send("é".encode("utf-8"))
    assert caller.wait_for(b"Key 130 remote"), caller.data
    caller.send(b"q")
    assert launched.code() == 0
