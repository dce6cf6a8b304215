"""Door start-up as the sysop sees it, in a terminal: the local login box and
its prompts, the system login, and the fatal start-up errors with their bells,
their pause and exit code 0."""
import os
import time

import pytest

from harness import Session, program

TITLE = " Wirekins: the Role Playing Game, Local Login: "


def door_program():
    """speedprobe when it is built, else the test-only door of tests/config."""
    try:
        return program("speedprobe")
    except FileNotFoundError:
        return program("config_door")


def started(s):
    """Waits for the program's own first screen after door start-up."""
    if door_program().endswith("speedprobe"):
        s.wait_for_text("THIS IS NOT A DOOR!", timeout=10)
    else:
        s.wait_for_text("Door started for", timeout=10)


def quit_program(s):
    if door_program().endswith("speedprobe"):
        s.send("0")
    return s.wait_exit(timeout=15)


@pytest.fixture
def bbs(tmp_path):
    (tmp_path / "WIREKIN.CTL").write_bytes(b"BBSTYPE LOCAL\r\n")
    return tmp_path


def rows(s, first, last):
    return [s.screen_text(y) for y in range(first, last + 1)]


def test_local_login_box_prompt_and_second_prompt(bbs):
    with Session([door_program()], cwd=bbs) as s:
        s.wait_for_text("Please enter your name below")
        s.wait_for_text(">")
        run = "\u2500" * len(TITLE)
        assert rows(s, 1, 7) == [
            "",
            "\u250c" + run + "\u2510",
            "\u2502" + TITLE + "\u2502",
            "\u2514" + run + "\u2518",
            "",
            "Please enter your name below (or leave blank for ORVAN KESTLE):",
            ">",
        ]
        s.send("john\r")
        s.wait_for_text("Please enter your last name:")
        assert rows(s, 7, 9) == [">john", "Please enter your last name:", ">"]
        s.send("doe\r")
        started(s)
        assert quit_program(s) == 0
        assert s.stty_before == s.stty_after


def test_local_login_names_the_control_file_sysop(bbs):
    (bbs / "WIREKIN.CTL").write_bytes(b"BBSTYPE LOCAL\r\nSYSOPFIRST Jane\r\nSYSOPLAST de Vries\r\n")
    with Session([door_program()], cwd=bbs) as s:
        s.wait_for_text("(or leave blank for Jane de Vries):")
        s.send("\r")
        started(s)
        assert quit_program(s) == 0


def test_command_line_l_overrides_bbstype(bbs):
    (bbs / "WIREKIN.CTL").write_bytes(b"BBSTYPE DOORSYS\r\n")
    with Session([door_program(), "/L"], cwd=bbs) as s:
        s.wait_for_text(TITLE.strip())
        s.send("Ann Lee\r")
        started(s)
        assert quit_program(s) == 0


@pytest.mark.parametrize("flag", ["/F", "/h"])
def test_system_login_asks_nothing(bbs, flag):
    with Session([door_program(), flag], cwd=bbs) as s:
        started(s)
        assert "Local Login" not in s.raw.decode("utf-8", "replace")
        assert quit_program(s) == 0


def fatal_run(cwd, args=()):
    """Runs until the program ends; gives (session, seconds from the message to the end)."""
    s = Session([door_program(), *args], cwd=cwd)
    s.wait_for_text("ERROR: ", timeout=10)
    shown = time.monotonic()
    code = s.wait_exit(timeout=15)
    return s, code, time.monotonic() - shown


def test_missing_drop_file_shows_the_error_with_bells_and_pause(bbs):
    (bbs / "WIREKIN.CTL").write_bytes(b"BBSTYPE DOORSYS\r\n")
    s, code, waited = fatal_run(bbs)
    with s:
        assert code == 0
        assert rows(s, 1, 2) == ['Opening "DOOR.SYS".', "ERROR: Cannot load DOOR.SYS"]
        out = s.program_output()
        assert out.count(b"\x07") == 4
        # The terminal gets two bells, then the message, then two bells.
        message = out.index(b"ERROR: Cannot load DOOR.SYS")
        assert out[:message].count(b"\x07\x07") == 1
        assert out[message:].count(b"\x07\x07") == 1
        assert waited > 1.5
        assert s.stty_before == s.stty_after


def test_missing_dorinfo_names_the_node_file(bbs):
    (bbs / "WIREKIN.CTL").write_bytes(b"BBSTYPE RBBS\r\n")
    s, code, _ = fatal_run(bbs, ["/N12"])
    with s:
        assert code == 0
        assert s.screen_text(1) == "ERROR: Can't open DORINFOC.DEF"


def test_invalid_bbstype_is_an_invalid_parameter(bbs):
    (bbs / "WIREKIN.CTL").write_bytes(b"BBSTYPE FIDONET\r\n")
    s, code, waited = fatal_run(bbs)
    with s:
        assert code == 0
        assert s.screen_text(1) == "ERROR: Invalid parameter"
        assert waited > 1.5


def test_missing_control_file_names_it(tmp_path):
    s, code, _ = fatal_run(tmp_path, ["/M7"])
    with s:
        assert code == 0
        assert s.screen_text(1) == "ERROR: Configuration file, WIREKIN7.CTL, is missing!"
        assert "Local Login" not in s.raw.decode("utf-8", "replace")


def test_vestra_ctl_is_the_fallback(tmp_path):
    (tmp_path / "vestra.ctl").write_bytes(b"BBSTYPE LOCAL\r\n")
    with Session([door_program()], cwd=tmp_path) as s:
        s.wait_for_text("Please enter your name below")
        s.send("\r")
        started(s)
        assert quit_program(s) == 0


def test_drop_file_from_a_p_directory(bbs):
    node = bbs / "node1"
    node.mkdir()
    lines = [""] * 20
    lines[0], lines[9], lines[18], lines[19] = "COM0:", "mary smith", "30", "GR"
    (node / "door.sys").write_bytes(("\r\n".join(lines) + "\r\n").encode())
    (bbs / "WIREKIN.CTL").write_bytes(b"BBSTYPE DOORSYS\r\n")
    with Session([door_program(), "/P" + str(node)], cwd=bbs) as s:
        started(s)
        assert quit_program(s) == 0


class Caller:
    """A caller on a local TCP port that the door connects to (raw line)."""

    def __init__(self, answer):
        import socket
        import threading
        self.answer = answer
        self.received = b""
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(1)
        self.port = self.server.getsockname()[1]
        self.quit = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        conn, _ = self.server.accept()
        conn.settimeout(0.1)
        end = time.monotonic() + 20
        answered = False
        while time.monotonic() < end:
            try:
                data = conn.recv(4096)
                if not data:
                    break
                self.received += data
            except OSError:
                pass
            if not answered and b"\x1b[!" in self.received:
                conn.sendall(self.answer)
                answered = True
            if self.quit.is_set():
                conn.sendall(b"0")
                self.quit.clear()
        conn.close()

    def line(self):
        return {"VESTRA_COM1": f"connect:127.0.0.1:{self.port},raw"}


def remote_bbs(bbs, graphics):
    lines = [""] * 20
    lines[0], lines[4], lines[9], lines[18], lines[19] = "COM1:", "2400", "al", "30", graphics
    (bbs / "DOOR.SYS").write_bytes(("\r\n".join(lines) + "\r\n").encode())
    (bbs / "WIREKIN.CTL").write_bytes(b"BBSTYPE DOORSYS\r\n")


@pytest.mark.parametrize("answer,detected", [(b"RIPSCRIP015400", True),
                                             (b"ripscrip015400", False)])
def test_rip_probe_over_a_line(bbs, answer, detected):
    if not door_program().endswith("speedprobe"):
        pytest.skip("needs the speed test's menu to quit from the line")
    remote_bbs(bbs, "GR")
    caller = Caller(answer)
    with Session([door_program()], cwd=bbs, env=caller.line()) as s:
        s.wait_for_text("Checking for RIP", timeout=10)
        started(s)
        assert (b"Rip Detected" in s.raw) == detected
        assert caller.received.startswith(b"\x1b[0;30m\r\n\x1b[!\r\n")
        after_probe = caller.received[len(b"\x1b[0;30m\r\n\x1b[!\r\n"):]
        # ANSI mode: the status background 1 is sent; RIP mode sends no colour here.
        assert after_probe.startswith(b"\x1b[44m") != detected
        caller.quit.set()
        assert s.wait_exit(timeout=15) == 0


def test_rip_mode_from_the_drop_file_sends_no_query(bbs):
    if not door_program().endswith("speedprobe"):
        pytest.skip("needs the speed test's menu to quit from the line")
    remote_bbs(bbs, "RIP")
    caller = Caller(b"")
    with Session([door_program()], cwd=bbs, env=caller.line()) as s:
        started(s)
        assert b"Checking for RIP" not in s.raw
        caller.quit.set()
        assert s.wait_exit(timeout=15) == 0
        assert b"\x1b[!" not in caller.received
