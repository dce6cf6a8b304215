#!/usr/bin/env python3
"""Writes the demo game directory's data files: PLAYER.DAT (4347-byte player
records) and GROUPS.DAT (old 106-byte group records). Run it again to undo
what playerdel and groupconv did to the demo:  python3 examples/make-demo-data.py"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

PLAYERS = ["SMITH", "Mary Jones", "Gandor the Grey", "Elf Queen", "Smithers", "Old Tom"]
GROUPS = [  # name, founder, motto, strength
    ("Night Riders", "Gandor", "We ride at dusk", 12.5),
    ("Iron Guild", "SMITH", "Forge and hammer", -1.5),
    ("Wanderers", "Old Tom", "Not all who wander are lost", 0.0),
]


def counted(text, width):
    data = text.encode("ascii")[:width]
    return bytes([len(data)]) + data.ljust(width, b"\0")


def player(number, name):
    rec = bytearray(4347)
    rec[0:2] = struct.pack("<H", number)   # game data: carried through untouched
    rec[61:82] = counted(name, 20)
    rec[82:86] = struct.pack("<I", 1000 * number)
    rec[4340] = 0                          # not deleted
    rec[4342:4344] = struct.pack("<h", len(name))
    return bytes(rec)


def group(number, name, founder, motto, strength):
    rec = bytearray(106)
    rec[0:21] = counted(name, 20)
    rec[21:23] = struct.pack("<H", number)
    rec[23:35] = struct.pack("<6H", *(number * k for k in range(1, 7)))
    rec[35:37] = struct.pack("<H", 3)
    rec[37:50] = founder.encode("ascii")[:13].ljust(13, b" ")
    rec[50:52] = struct.pack("<H", 100 + number)
    rec[52:56] = struct.pack("<f", strength)
    rec[56:102] = counted(motto, 45)
    rec[102:106] = struct.pack("<I", 50000 + number)
    return bytes(rec)


def main():
    with open(os.path.join(HERE, "PLAYER.DAT"), "wb") as out:
        for i, name in enumerate(PLAYERS, 1):
            out.write(player(i, name))
    with open(os.path.join(HERE, "GROUPS.DAT"), "wb") as out:
        for i, fields in enumerate(GROUPS, 1):
            out.write(group(i, *fields))


if __name__ == "__main__":
    main()
