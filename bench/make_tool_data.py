#!/usr/bin/env python3
"""Writes the benchmark's game files: GROUPS.DAT with N old 106-byte group
records and PLAYER.DAT with M 4347-byte player records, the last one named
LASTPLAYER and every other name unique, so only the last record matches."""
import struct
import sys


def groups(path, count):
    base = bytearray((i * 13) % 256 for i in range(106))
    with open(path, "wb") as out:
        chunk = bytearray()
        for k in range(count):
            rec = bytearray(base)
            rec[1:9] = b"%08d" % k
            rec[52:56] = struct.pack("<f", -1.5 if k % 2 else 2.5)
            chunk += rec
            if len(chunk) >= 1 << 20:
                out.write(chunk)
                chunk = bytearray()
        out.write(chunk)


def players(path, count):
    base = bytearray((i * 31) % 251 + 1 for i in range(4347))
    base[4340] = 0
    base[4342:4344] = struct.pack("<h", 10)
    with open(path, "wb") as out:
        for k in range(count):
            rec = bytearray(base)
            name = b"LASTPLAYER" if k == count - 1 else b"P%09d" % k
            rec[61] = len(name)
            rec[62:82] = name.ljust(20)
            out.write(rec)


if __name__ == "__main__":
    directory, n_groups, n_players = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    groups(directory + "/GROUPS.DAT", n_groups)
    players(directory + "/PLAYER.DAT", n_players)
