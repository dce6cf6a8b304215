"""Command lines and scripts as the docs print them, taken from the pages
themselves so that a test runs exactly what a sysop copies."""
import os
import re

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def page(name):
    with open(os.path.join(ROOT, "docs", name), encoding="utf-8") as f:
        return f.read()


def section(text, heading):
    """The text under a heading, up to the next heading of the same level or higher."""
    level = len(heading) - len(heading.lstrip("#"))
    start = text.index(heading + "\n")
    rest = text[start + len(heading) + 1:]
    m = re.search(r"^#{1,%d} " % level, rest, re.M)
    return rest[:m.start()] if m else rest


def indented_lines(text):
    """The lines of the indented (code) blocks, without their four spaces."""
    return [l[4:] for l in text.splitlines() if l.startswith("    ") and l.strip()]


def line_starting(text, prefix):
    return next(l for l in indented_lines(text) if l.startswith(prefix))


def table_value(text, field):
    m = re.search(r"^\| %s \| `([^`]*)` \|$" % re.escape(field), text, re.M)
    return m.group(1)
