"""The door's configuration seen through `--check`: control file, slash
parameters and the drop file of each BBS type, printed as `name: value`
lines after the console is shut down; and the fatal configuration errors."""
import os
import struct
import subprocess

import pytest

from harness import program


def door_program():
    try:
        return program("speedprobe")
    except FileNotFoundError:
        return program("config_door")


def check(cwd, *params, stdin=b"", env=None):
    """Runs `--check` with pipes; gives (exit code, console text, files, fields)."""
    full_env = dict(os.environ)
    full_env.pop("WIREKIN_CONSOLE", None)
    full_env.update(env or {})
    r = subprocess.run([door_program(), "--check", *params], cwd=cwd, input=stdin,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=full_env, timeout=30)
    lines = r.stdout.decode("latin-1").split("\n")
    if "bbs_type: " not in "\n".join(lines):
        return r.returncode, r.stdout.decode("latin-1"), None, None
    start = next(i for i, l in enumerate(lines) if l.startswith("bbs_type: "))
    fields = dict(l.split(": ", 1) for l in lines[start:] if ": " in l)
    files = []
    i = start - 1
    while i >= 0 and lines[i] and _looks_like_file(lines[i]):
        files.insert(0, lines[i])
        i -= 1
    return r.returncode, "\n".join(lines[:i + 1]), files, fields


def _looks_like_file(line):
    base = line.replace("\\", "/").rsplit("/", 1)[-1]
    return "." in base and " " not in base


def write_lines(path, lines, count):
    body = [""] * count
    for n, text in lines.items():
        body[n - 1] = text
    path.write_bytes(("\r\n".join(body) + "\r\n").encode("latin-1"))


def mbf(v):
    """A Microsoft Binary Format single of a positive whole number."""
    if v == 0:
        return bytes(4)
    e = v.bit_length() - 1
    frac = int((v / 2 ** e - 1) * 2 ** 23)
    return struct.pack("<I", frac)[:3] + bytes([e + 129])


@pytest.fixture
def bbs(tmp_path):
    return tmp_path


def ctl(bbs, *lines):
    (bbs / "WIREKIN.CTL").write_bytes(("\r\n".join(lines) + "\r\n").encode())


def test_defaults_from_a_comment_only_control_file(bbs):
    ctl(bbs, "; nothing set", "", " ;MAXTIME 10")
    code, _, files, f = check(bbs, "/F")
    assert code == 0
    assert files == ["WIREKIN.CTL"]
    assert f["bbs_type"] == "0"
    assert f["user_first_name"] == "SYSTEM" and f["user_last_name"] == "MAINTENANCE"
    assert f["time_left"] == "120" and f["graphics_mode"] == "3" and f["security_level"] == "0"
    assert f["local_session"] == "1" and f["baud_rate"] == "0" and f["node_number"] == "1"
    assert f["max_time"] == "999" and f["status_line_on"] == "1" and f["local_color"] == "1"
    assert f["bbs_name"] == "The Lantern Yard BBS" and f["pause_code"] == "@PAUSE@"
    assert f["sysop_first_name"] == "ORVAN" and f["sysop_last_name"] == "KESTLE"
    assert f["status_fore"] == "7" and f["status_back"] == "1"
    assert f["port_address[1]"] == "1016" and f["port_irq[4]"] == "3"
    assert f["login_override"] == "1"


def test_every_keyword_lands_in_its_field(bbs):
    ctl(bbs, "SYSOPFIRST jo  ann", "SYSOPLAST Kay", "BBSNAME  My  Board  ", "BBSTYPE LOCAL",
        "STATUS off", "XFOSSIL", "DIGI", "LOCKBAUD 38400", "PORT2 2E8", "PORT3 3e8 $A",
        "STATFORE 14", "STATBACK 4", "MAXTIME 70000", "MONO", "COLOR1", "COMPORT 257",
        "PAUSECODE <more>", "MYKEY some Value")
    code, _, _, f = check(bbs, "/F", "/V", "/W", "/R", "/N3")
    assert code == 0
    expected = {
        "sysop_first_name": "jo  ann", "sysop_last_name": "Kay", "bbs_name": "My  Board",
        "status_line_on": "0", "use_fossil": "1", "com_xfossil": "1", "use_digi": "1",
        "locked_baud": "38400", "port_address[2]": "744", "port_irq[2]": "0",
        "port_address[3]": "1000", "port_irq[3]": "10", "status_fore": "14",
        "status_back": "4", "max_time": "4464", "time_left": "120", "local_color": "0",
        "dorinfo_color": "1", "com_port": "1", "pause_code": "<more>",
        "local_screen_off": "1", "allow_multiplex_idle": "1", "local_rip": "1",
        "graphics_mode": "5", "node_number": "3", "ctl_custom_keyword": "MYKEY",
        "ctl_custom_value": "SOME", "ctl_custom_line": "some Value",
    }
    assert {k: f[k] for k in expected} == expected


def test_doorsys_from_a_host_path_and_the_maxtime_cap(bbs):
    ctl(bbs, "BBSTYPE DOORSYS", "MAXTIME 20", "LOCKBAUD 57600")
    node = bbs / "Node1"
    node.mkdir()
    write_lines(node / "door.sys", {1: "COM2:", 5: "38400", 10: "mary ann smith", 15: "50",
                                    19: "45", 20: "GR"}, 52)
    code, text, files, f = check(bbs, "/P" + str(bbs) + "/NODE1")
    assert code == 0
    assert 'Opening "DOOR.SYS".' in text
    assert files == ["WIREKIN.CTL", str(bbs).upper() + "/NODE1\\DOOR.SYS"]
    assert (f["com_port"], f["baud_rate"], f["locked_baud"]) == ("2", "38400", "57600")
    assert (f["user_first_name"], f["user_last_name"]) == ("MARY", "ANNSMITH")
    assert (f["security_level"], f["time_left"], f["graphics_mode"]) == ("50", "20", "3")
    assert f["local_session"] == "0"
    assert f["drop_path"] == str(bbs).upper() + "/NODE1\\"


def test_drive_letter_path_through_wirekin_drives(bbs):
    ctl(bbs, "BBSTYPE DOORSYS")
    (bbs / "bbs" / "node1").mkdir(parents=True)
    write_lines(bbs / "bbs" / "node1" / "DOOR.SYS", {1: "COM1:", 10: "ed"}, 20)
    code, _, files, f = check(bbs, r"/pc:\bbs\node1", env={"WIREKIN_DRIVES": f"C={bbs}"})
    assert code == 0
    assert files[-1] == "C:\\BBS\\NODE1\\DOOR.SYS"
    assert f["drop_path"] == "C:\\BBS\\NODE1\\" and f["user_first_name"] == "ED"


def test_dorinfo_by_node_with_quick_color(bbs):
    ctl(bbs, "BBSTYPE QUICK")
    write_lines(bbs / "DORINFOC.DEF", {4: "COM1", 5: "19200 BAUD,N,8,1", 7: "ann", 8: "lee",
                                       10: "1", 11: "30", 12: "90 "}, 13)
    code, _, files, f = check(bbs, "/N12")
    assert code == 0 and files[-1] == "DORINFOC.DEF"
    assert (f["user_first_name"], f["user_last_name"], f["graphics_mode"]) == ("ANN", "LEE", "3")
    assert (f["baud_rate"], f["time_left"], f["dorinfo_color"]) == ("19200", "90", "1")


def test_dorinfo1_whatever_the_node(bbs):
    ctl(bbs, "BBSTYPE DORINFO1")
    write_lines(bbs / "dorinfo1.def", {4: "COM0", 5: "LOCAL", 7: "X", 10: "0"}, 12)
    code, _, files, f = check(bbs, "/N5")
    assert code == 0 and files[-1] == "DORINFO1.DEF"
    assert (f["local_session"], f["graphics_mode"], f["node_number"]) == ("1", "2", "5")


def test_chain_txt(bbs):
    ctl(bbs, "BBSTYPE WWIV")
    write_lines(bbs / "CHAIN.TXT", {2: "bo diddley", 11: "80", 14: "1", 15: "1", 16: "1234.56",
                                    20: "2400", 21: "1", 22: "Night Owl", 23: "Sam Spade"}, 30)
    code, text, files, f = check(bbs)
    assert code == 0 and 'Opening file "Chain.txt"' in text and files[-1] == "chain.txt"
    assert (f["user_first_name"], f["user_last_name"], f["time_left"]) == ("BO", "DIDDLEY", "20")
    assert (f["bbs_name"], f["sysop_first_name"], f["sysop_last_name"]) == (
        "Night Owl", "Sam", "Spade")


def test_info_bbs_spitfire_jumper_tribbs(bbs):
    cases = [
        ("PHOENIX", "INFO.BBS", {1: "JOHN SMITH", 2: "57600", 3: "2", 4: "10", 5: "true",
                                 7: "33", 8: "TRUE"}, 9,
         {"user_last_name": "SMITH", "baud_rate": "57600", "local_session": "1",
          "graphics_mode": "3"}),
        ("SPITFIRE", "SFDOORS.DAT", {2: "sue ann", 5: "0", 6: "2", 7: "44", 10: "true",
                                     11: "9"}, 11,
         {"user_first_name": "SUE", "local_session": "0", "graphics_mode": "3",
          "security_level": "9"}),
        ("2AM", "JUMPER.DAT", {5: "Bob", 6: "Jones", 8: "25", 9: "1", 10: "9600",
                               15: "TRUE", 16: "FALSE"}, 16,
         {"user_first_name": "BOB", "user_last_name": "JONES", "graphics_mode": "2",
          "local_session": "0"}),
        ("TRIBBS", "TRIBBS.SYS", {2: "sam spade", 6: "Y", 7: "50", 11: "3", 12: "2",
                                  13: "2400", 14: "19200"}, 14,
         {"node_number": "3", "baud_rate": "19200", "locked_baud": "19200",
          "local_session": "0"}),
    ]
    for bbstype, name, lines, count, expected in cases:
        ctl(bbs, "BBSTYPE " + bbstype)
        write_lines(bbs / name, lines, count)
        code, _, files, f = check(bbs)
        assert code == 0, bbstype
        assert files[-1].upper() == name, bbstype
        assert {k: f[k] for k in expected} == expected, bbstype


def pcboard_record():
    r = bytearray(b" " * 128)
    r[10:12] = b"19"
    r[14:24] = b"JOHN SMITH"
    r[57:58] = b"1"
    r[72:76], r[76:80], r[80:84] = mbf(36000), mbf(3600), mbf(37800)
    return r


def test_pcboard12(bbs):
    ctl(bbs, "BBSTYPE PCB12", "COMPORT 3")
    (bbs / "PCBOARD.SYS").write_bytes(bytes(pcboard_record()))
    code, _, files, f = check(bbs)
    assert code == 0 and files[-1] == "PCBOARD.SYS"
    assert (f["user_first_name"], f["user_last_name"], f["baud_rate"]) == ("JOHN", "SMITH", "19200")
    assert (f["time_left"], f["com_port"], f["graphics_mode"]) == ("30", "3", "3")


@pytest.mark.parametrize("bbstype,mode", [("PCB14", "1"), ("PCB15", "5")])
def test_pcboard14_and_15(bbs, bbstype, mode):
    ctl(bbs, "BBSTYPE " + bbstype)
    r = bytearray(b" " * 128)
    r[11:12] = b"N"
    r[13:18] = b"9600 "
    r[18:23] = b"9600 "
    r[25:40] = b"john".ljust(15)
    r[84:109] = b"john q public".ljust(25)
    r[109:111] = struct.pack("<h", 45)
    r[125:126] = b"2"
    r[127] = 2
    (bbs / "pcboard.sys").write_bytes(bytes(r))
    code, _, _, f = check(bbs)
    assert code == 0
    assert (f["user_first_name"], f["user_last_name"]) == ("JOHN", "Q PUBLIC")
    assert (f["graphics_mode"], f["time_left"], f["security_level"]) == (mode, "45", "50")
    assert (f["com_port"], f["local_session"]) == ("2", "0")


def test_local_login_answers_from_standard_input(bbs):
    ctl(bbs, "BBSTYPE LOCAL", "MAXTIME 60")
    code, text, _, f = check(bbs, "3", stdin=b"john\r\ndoe\r\n")
    assert code == 0
    assert "Please enter your name below (or leave blank for ORVAN KESTLE):" in text
    assert "Please enter your last name:" in text
    assert (f["user_first_name"], f["user_last_name"], f["node_number"]) == ("JOHN", "DOE", "3")
    assert (f["time_left"], f["security_level"], f["graphics_mode"]) == ("60", "255", "3")


def test_suffix_and_vestra_fallback(bbs):
    ctl(bbs, "BBSTYPE WWIV")
    (bbs / "WIREKIN2.CTL").write_bytes(b"BBSTYPE LOCAL\r\n")
    (bbs / "vestra.ctl").write_bytes(b"BBSNAME Fallback\r\n")
    code, _, files, f = check(bbs, "/M2", "/F")
    assert code == 0 and files == ["WIREKIN2.CTL"] and f["ctl_name_suffix"] == "2"
    code, _, files, f = check(bbs, "/M3", "/F")
    assert code == 0 and files == ["vestra.ctl"] and f["bbs_name"] == "Fallback"


@pytest.mark.parametrize("setup,params,message", [
    (None, ["/M9"], "ERROR: Configuration file, WIREKIN9.CTL, is missing!"),
    ("BBSTYPE OPUS", [], "ERROR: Invalid parameter"),
    ("STATUS MAYBE", [], "ERROR: Invalid parameter"),
    ("BBSTYPE DOORSYS", [], "ERROR: Cannot load DOOR.SYS"),
    ("BBSTYPE PCB15", [], "ERROR: ... Unable to open pcboard.sys file..."),
])
def test_fatal_errors_end_as_start_up_does(bbs, setup, params, message):
    if setup:
        ctl(bbs, setup)
    code, text, files, fields = check(bbs, *params)
    assert code == 0
    assert fields is None
    assert "\a\a" + message + "\r\n\a\a" in text or "\a\a" + message + "\n\a\a" in text


def test_short_pcboard_sys_is_fatal(bbs):
    ctl(bbs, "BBSTYPE PCB12")
    (bbs / "PCBOARD.SYS").write_bytes(b" " * 100)
    code, text, _, fields = check(bbs)
    assert code == 0 and fields is None
    assert "ERROR: Can't read system file PCBOARD.SYS" in text


def test_a_remote_drop_file_opens_no_port(bbs):
    ctl(bbs, "BBSTYPE DOORSYS")
    write_lines(bbs / "DOOR.SYS", {1: "COM1:", 5: "2400", 10: "al"}, 20)
    code, _, _, f = check(bbs, env={"VESTRA_COM1": "connect:127.0.0.1:9"})
    assert code == 0 and f["local_session"] == "0" and f["com_port"] == "1"


def test_check_in_a_terminal_prints_after_the_console_is_restored(bbs):
    from harness import Session
    ctl(bbs, "BBSTYPE LOCAL")
    with Session([door_program(), "--check", "/F"], cwd=bbs) as s:
        assert s.wait_exit(timeout=15) == 0
        out = s.program_output()
        report = out[out.rindex(b"\x1b"):]  # nothing of the screen comes after the report
        assert b"WIREKIN.CTL\r\nbbs_type: 0\r\n" in report
        assert b"user_last_name: MAINTENANCE\r\n" in report
        assert s.stty_before == s.stty_after


def test_check_opens_no_log(bbs):
    """--check reads LOGFILE but neither writes nor makes the log: a missing
    log stays missing, and a FIFO nobody reads is never opened."""
    os.mkfifo(bbs / "fifo.log")
    for name in ("door.log", "fifo.log"):
        ctl(bbs, "BBSTYPE LOCAL", f"LOGFILE {bbs / name}")
        code, _, _, f = check(bbs, "/F")
        assert code == 0 and f is not None
    assert sorted(os.listdir(bbs)) == ["WIREKIN.CTL", "fifo.log"]
