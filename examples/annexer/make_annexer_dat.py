#!/usr/bin/env python3
"""Writes the demo ANNEXER.DAT: one 3218-byte setup record for a made-up IGM.

Usage: make_annexer_dat.py [OUTPUT]   (default: ANNEXER.DAT beside this script)
"""
import os
import struct
import sys


def counted(text, capacity):
    """A length byte and the text, padded to capacity + 1 bytes."""
    raw = text.encode("cp437")[:capacity]
    return bytes([len(raw)]) + raw + b"\0" * (capacity - len(raw))


def setup_record(name, author, program, config, questions, marker_p, marker_n):
    """The record at its offsets: texts, question count, labels, types, markers."""
    labels = [counted(label, 255) for label, _ in questions]
    labels += [counted("", 255)] * (10 - len(questions))
    types = [struct.pack("<h", kind) for _, kind in questions]
    types += [struct.pack("<h", 0)] * (10 - len(questions))
    record = (counted(name, 60) + counted(author, 60) + counted(program, 255)
              + counted(config, 255) + struct.pack("<h", len(questions))
              + b"".join(labels) + b"".join(types) + bytes([marker_p, marker_n]))
    assert len(record) == 3218
    return record


DEMO = setup_record(
    name="Lost Caverns",
    author="Demo Works",
    program="CAVERNS.EXE",
    config="CAVERNS.CFG",
    questions=[("Where is Wirekins installed", 1),
               ("Where is Lost Caverns installed", 2),
               ("Name of your BBS", 3)],
    marker_p=1,
    marker_n=0,
)

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "ANNEXER.DAT")
    with open(out, "wb") as f:
        f.write(DEMO)
