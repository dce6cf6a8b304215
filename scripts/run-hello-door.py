#!/usr/bin/env python3
"""Runs a built hello-door in a pseudo-terminal as a sysop would locally:
logs in at the login box, answers its question, and ends it with Q.
Usage: run-hello-door.py DOOR GAME_DIR"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Session  # noqa: E402

door, game = sys.argv[1], sys.argv[2]
with Session([door], cwd=game) as s:
    s.wait_for_text("Hello Door, Local Login:")
    s.send("Ann Lee\r")
    s.wait_for_text("Hello, ANN.")
    s.wait_for_text("What is your favourite colour?")
    s.send("gren\x7fen\r")
    s.wait_for_text("So it is green.")
    s.wait_for_text("Press Q to return to the BBS.")
    s.send("x")
    s.send("q")
    code = s.wait_exit()
    screen = "\n".join(s.screen.display)
    assert code == 0, f"exit code {code}\n{screen}"
    assert "Goodbye." in screen, screen
    assert s.stty_before == s.stty_after, "terminal modes restored"
print(f"{os.path.basename(door)}: screen shown, ended on Q")
