"""The man pages: each renders without a warning, and each lists exactly the
options, settings and control-file words that the program's --help names
(and every keyword and drop-file type the kit's reader knows)."""
import glob
import os
import re
import subprocess

import pytest

from harness import program

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
MAN = os.path.join(ROOT, "man")
PAGES = sorted(glob.glob(os.path.join(MAN, "*.[15]")))
PROGRAMS = ["speedprobe", "annexer", "groupconv", "playerdel", "wirekin-attach"]


def test_every_program_and_the_control_file_have_a_page():
    names = {os.path.basename(p) for p in PAGES}
    assert names == {f"{p}.1" for p in PROGRAMS} | {"wirekin.ctl.5"}


@pytest.mark.parametrize("page", PAGES, ids=os.path.basename)
def test_page_renders_without_warnings(page):
    groff = subprocess.run(["groff", "-ww", "-z", "-man", page], capture_output=True, text=True)
    assert groff.returncode == 0 and groff.stderr == ""
    man = subprocess.run(["man", "-l", page], capture_output=True, text=True,
                         env=dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat"))
    assert man.returncode == 0 and man.stderr == ""
    assert "NAME" in man.stdout and "SEE ALSO" in man.stdout


def unescape(text):
    text = re.sub(r"\\f[BIRP]", "", text)
    for esc, plain in (("\\-", "-"), ("\\c", ""), ("\\%", ""), ("\\e", "\\")):
        text = text.replace(esc, plain)
    return text


def tags(page, section):
    """First word of each .TP tag line in one section of a page."""
    lines = open(page, encoding="utf-8").read().splitlines()
    out, inside = [], False
    for i, line in enumerate(lines):
        if line.startswith(".SH"):
            inside = line[3:].strip().strip('"') == section
        elif inside and line == ".TP" and i + 1 < len(lines):
            words = unescape(lines[i + 1]).split()
            if words and words[0].startswith("."):
                words = words[1:]
            if words:
                out.append(words[0])
    return out


def help_text(name):
    done = subprocess.run([program(name), "--help"], capture_output=True, text=True, timeout=10)
    assert done.returncode == 0
    return done.stdout


OPTION = re.compile(r"(?<![\w/])(--[a-z]+|/[A-Z])(?![a-z])")
SETTING = re.compile(r"\b(VESTRA_COM|WIREKIN_[A-Z]+)")


@pytest.mark.parametrize("name", PROGRAMS)
def test_options_and_settings_match_the_help(name):
    page = os.path.join(MAN, f"{name}.1")
    text = help_text(name)
    man_options = {t for t in tags(page, "OPTIONS") if t[0] in "-/"}
    assert man_options == set(OPTION.findall(text))
    man_settings = {SETTING.match(t).group(1) for t in tags(page, "ENVIRONMENT")}
    assert man_settings == set(SETTING.findall(text))


def help_words(text, start):
    """Upper-case words of the help paragraph part that begins with start, up to its full stop."""
    part = text[text.index(start) + len(start):]
    return set(re.findall(r"\b[A-Z0-9]{2,}\b", part[:part.index(".\n")]))


def source_words(pattern):
    found = set()
    for path in glob.glob(os.path.join(ROOT, "doorkit", "config", "*.cpp")):
        found |= set(re.findall(pattern, open(path, encoding="utf-8").read()))
    return found


def test_control_file_page_matches_the_help_and_the_reader():
    page = os.path.join(MAN, "wirekin.ctl.5")
    text = help_text("speedprobe")
    keywords = set(tags(page, "KEYWORDS"))
    types = set(tags(page, "DROP FILES"))
    assert keywords == help_words(text, "Control file keywords (see wirekin.ctl(5)):")
    assert types == help_words(text, "BBSTYPE values:")
    # Every keyword and type the reader compares against is documented.
    assert source_words(r'keyword == "([A-Z0-9]+)"') <= keywords
    assert source_words(r'\{"([A-Z0-9]+)", \d+\}') <= types
    assert {"PORT1", "PORT2", "PORT3", "PORT4"} <= keywords
    suffixes = {t for t in tags(page, "ENVIRONMENT") if t.startswith(",")}
    assert suffixes == {",raw", ",telnet", ",cp437", ",utf8", ",detect"}
    assert suffixes == set(re.findall(r"(?<=\s)(,[a-z][a-z0-9]*)", text))
