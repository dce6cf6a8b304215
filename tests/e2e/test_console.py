"""The console's terminal and plain back ends, seen from outside through the
test-only program con_demo in a pseudo-terminal and through pipes."""

import os
import signal
import subprocess
import time

import pytest

from harness import Session, program


def demo(*args, **kw):
    return Session([program("con_demo")] + list(args), **kw)


def test_colours_and_glyphs_on_screen():
    with demo("colours") as s:
        s.wait_for_text("Name:")
        s.settle()  # the frame's cursor move may come in a later read than its text
        for c in range(16):
            x = 1 + c * 4
            assert s.cell(x, 2)[0] == "C"
            assert s.pc_attr(x, 2) == (c, 7 if c == 0 else 0, False), f"colour {c}"
        assert s.screen_text(3) == "BLINK"
        assert s.pc_attr(1, 3) == (12, 1, True)
        assert s.screen_text(4) == "╔═╗☺♥░█"
        assert s.cursor() == (7, 6)
        s.send("SMITH\r")
        assert s.wait_exit() == 0
        assert s.stty_before == s.stty_after


def test_last_screen_stays_and_prompt_continues_on_a_fresh_line():
    with demo("colours") as s:
        s.wait_for_text("Name:")
        s.send("AB\r")
        assert s.wait_exit() == 0
        s.settle()
        assert s.screen_text(2).startswith("C0  C1")
        assert s.screen_text(7) == "Hello, AB!"
        assert s.screen_text(8) == "exit procedure ran"
        assert s.screen_text(9) == "EXIT=0"  # the shell's next line, at column 1


def test_editing_keys_in_the_terminal():
    with demo("colours") as s:
        s.wait_for_text("Name:")
        s.send("abc")
        s.send_key("Backspace")
        s.send("d")
        s.send_key("Ctrl+S")
        s.send("X")
        s.send_key("Enter")
        s.wait_for_text("Hello, abX!")
        assert s.wait_exit() == 0


TERMINATION_SIGNALS = [signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1,
                       signal.SIGUSR2]


@pytest.mark.parametrize("how,code", [("ctrl_c", 255)] + [
    (sig, 128 + sig) for sig in TERMINATION_SIGNALS])
def test_terminal_modes_restored_on_every_ending(how, code):
    with demo("wait") as s:
        s.wait_for_text("Waiting")
        if how == "ctrl_c":
            s.ctrl_c()
        else:
            s.kill(how)
        assert s.wait_exit() == code
        assert s.stty_before == s.stty_after
        s.settle()
        if how == "ctrl_c":
            assert s.screen_text(1) == "Waiting^C"
            assert s.screen_text(2) == "exit procedure ran"
        else:
            assert "exit procedure ran" in s.screen_text(1)


@pytest.mark.parametrize("sig", TERMINATION_SIGNALS)
@pytest.mark.parametrize("named", [False, True])
def test_termination_signal_removes_an_unfinished_replacement_file(tmp_path, sig, named):
    env = {"WIREKIN_NAMED_TEMPS": "1"} if named else {}
    with demo("replace", cwd=tmp_path, env=env) as s:
        s.wait_for_text("Waiting")
        # A named temporary beside LEFT.NEW, or an unnamed one (O_TMPFILE).
        assert len(os.listdir(tmp_path)) == (1 if named else 0)
        s.kill(sig)
        assert s.wait_exit() == 128 + sig
    assert os.listdir(tmp_path) == []


FOLD_S = 3  # termination signals this soon after the first join its ending


# The first signal runs the exit procedures; one of them hangs outside every
# wait of the program. A second signal within 3 s of the first joins that
# ending; one sent later ends the program at once, as the first would have.
@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGHUP])
def test_second_termination_signal_ends_a_hung_ending(tmp_path, sig):
    # A named temporary, so that its removal by the handler shows.
    with demo("hang", cwd=tmp_path, env={"WIREKIN_NAMED_TEMPS": "1"}) as s:
        s.wait_for_text("Waiting")
        assert len(os.listdir(tmp_path)) == 1
        s.kill(sig)
        s.wait_for_text("hanging")
        # "hanging" is drawn after the first signal's handler ran, so from
        # here the program's own clock is past the first signal too.
        time.sleep(FOLD_S + 0.2)
        s.kill(sig)
        assert s.wait_exit() == 128 + sig
        assert s.stty_before == s.stty_after
    assert os.listdir(tmp_path) == []


def test_program_that_never_draws_leaves_the_terminal_alone():
    with demo("quiet") as s:
        assert s.wait_exit() == 0
        assert s.stty_before == s.stty_after
        assert s.program_output().replace(b"\r", b"") == b"nothing drawn\n"


def test_abort_still_restores_the_terminal_modes():
    with demo("abort") as s:
        assert s.wait_exit() == 128 + signal.SIGABRT
        assert s.stty_before == s.stty_after


def test_exit_code_from_con_exit():
    with demo("exit7") as s:
        assert s.wait_exit() == 7
        assert s.stty_before == s.stty_after


def test_runtime_error_report_on_screen_and_stderr():
    with demo("error") as s:
        assert s.wait_exit() == 2
        assert s.stty_before == s.stty_after
        s.settle()
        report = "Runtime error 2 at PLAYER.DAT (open)."
        assert s.screen_text(1) == report
        assert s.screen_text(2) == "exit procedure ran"
        assert s.screen_text(3) == report  # standard error, after the restore


def test_ctrl_z_gives_the_terminal_back_and_resume_repaints():
    with demo("wait", jobs=True) as s:
        s.wait_for_text("Waiting")
        s.send_key("Ctrl+Z")
        assert s.wait_stopped() == s.stty_before
        s.screen.reset()
        s.resume()
        s.wait_for_text("Waiting")
        s.ctrl_c()
        assert s.wait_exit() == 255
        assert s.stty_before == s.stty_after


KEY_CASES = [
    ("F1", "ext 59"), ("F2", "ext 60"), ("F4", "ext 62"), ("F5", "ext 63"),
    ("F6", "ext 64"), ("F9", "ext 67"), ("F10", "ext 68"),
    ("Up", "ext 72"), ("Down", "ext 80"), ("Left", "ext 75"), ("Right", "ext 77"),
    ("Home", "ext 71"), ("End", "ext 79"), ("PgUp", "ext 73"), ("PgDn", "ext 81"),
    ("Ins", "ext 82"), ("Del", "ext 83"),
    ("Backspace", "key 8"), ("Enter", "key 13"), ("Ctrl+S", "key 19"), ("Ctrl+Q", "key 17"),
]


def test_keys_become_pc_codes():
    with demo("keys") as s:
        s.wait_for_text("q ends")
        for name, want in KEY_CASES:
            s.send_key(name)
            s.wait_for_text(want)
        s.send("q")
        assert s.wait_exit() == 0


def test_split_sequences_lone_esc_and_other_forms():
    with demo("keys") as s:
        s.wait_for_text("q ends")
        s.send("\x1b[1")
        time.sleep(0.005)
        s.send("5~")          # F5 split across writes
        s.wait_for_text("ext 63")
        s.send("\x1b")        # Esc on its own
        s.wait_for_text("key 27")
        s.send("\x1b[11~")    # F1 in the VT220 form
        s.wait_for_text("ext 59")
        s.send("\x1b[[B")     # F2 on the Linux console
        s.wait_for_text("ext 60")
        s.send("\xc3\xa9".encode("latin-1"))  # é in UTF-8 is 82h
        s.wait_for_text("key 130")
        s.send("q")
        assert s.wait_exit() == 0


def test_delay_shows_the_screen_before_sleeping():
    with demo("delay", "1500") as s:
        s.wait_for_text("Sleeping", timeout=1.0)
        assert "woke" not in s.screen_text(1)
        s.wait_for_text("Sleeping woke", timeout=5)
        assert s.wait_exit() == 0


def test_break_ends_a_delay_at_once():
    with demo("delay", "20000") as s:
        s.wait_for_text("Sleeping")
        s.ctrl_c()
        assert s.wait_exit(timeout=3) == 255
        assert s.stty_before == s.stty_after


def test_resize_repaints_what_fits():
    with demo("colours") as s:
        s.wait_for_text("Name:")
        s.resize(8, 20)
        s.send("x")  # a key wakes the wait; the echo frame repaints at the new size
        s.wait_for_text("Name: x")
        assert s.screen_text(2) == "C0  C1  C2  C3  C4"
        s.resize(25, 80)
        s.send("y")
        s.wait_for_text("Name: xy")
        assert s.screen_text(2).endswith("C14 C15")
        s.send("\r")
        assert s.wait_exit() == 0


def test_small_terminal_shows_what_fits():
    with demo("colours", rows=10, cols=30) as s:
        s.wait_for_text("Name:")
        assert s.screen_text(2) == "C0  C1  C2  C3  C4  C5  C6  C7"
        s.send("Q\r")
        assert s.wait_exit() == 0
        assert s.stty_before == s.stty_after


def run_plain(args, stdin, env=None):
    full = dict(os.environ)
    full.pop("WIREKIN_CONSOLE", None)
    full.update(env or {})
    return subprocess.run([program("con_demo")] + args, input=stdin, capture_output=True,
                          env=full, timeout=10)


def test_plain_back_end_through_pipes():
    r = run_plain(["colours"], b"SMITH\n")
    assert r.returncode == 0
    text = r.stdout.decode()
    assert text.endswith("Name: SMITH\nHello, SMITH!\nexit procedure ran\n")
    assert "BLINK╔═╗☺♥░█" in text


def test_plain_ignores_clears_and_positioning():
    r = run_plain(["clear"], b"")
    assert r.returncode == 0
    assert r.stdout.decode() == "beforeafter\nexit procedure ran\n"


@pytest.mark.parametrize("stdin,out", [
    (b"  \n\n 42 rest\n", "got 42"), (b"x\n", "not a number"), (b"7\r\n", "got 7"),
])
def test_plain_numbers(stdin, out):
    r = run_plain(["numbers"], stdin)
    assert r.returncode == 0
    assert out in r.stdout.decode()


def test_plain_end_of_input_is_break():
    r = run_plain(["numbers"], b"")
    assert r.returncode == 255
    assert r.stdout.decode() == "Number: ^C\nexit procedure ran\n"


def test_plain_chosen_by_variable_in_a_terminal():
    with demo("colours", env={"WIREKIN_CONSOLE": "plain"}) as s:
        s.wait_for_text("Name:")
        s.send("ZED\r")
        assert s.wait_exit() == 0
        out = s.program_output()
        assert b"\x1b[" not in out  # no positioning: text in order only
        assert b"Hello, ZED!" in out
