#!/usr/bin/env python3
"""Writes examples/DISPLAY.DAT: the "D" screen of the simulated download.

Every line starts with the section letter D, the rest is CP437 text with ANSI
colour sequences, ended by CR LF. The speed test draws into this frame: the
bar at row 11 from column 16 (50 blocks), the file name, size, percentage and
speed at column 30 of rows 14 to 17, and its break hint on row 21.
"""
import pathlib
import sys

ESC = "\x1b"


def sgr(*codes):
    return ESC + "[" + ";".join(str(c) for c in codes) + "m"


# Colours by role (ANSI SGR parameters).
FRAME = sgr(0, 34)          # blue
TITLE = sgr(0, 1, 37, 44)   # white on blue
SHADE = sgr(0, 36)          # cyan
LABEL = sgr(0, 1, 36)       # light cyan
BAR_FRAME = sgr(0, 1, 30)   # dark grey
BAR_EMPTY = sgr(0, 31)      # red shading under the light red bar
NOTE = sgr(0, 32)           # green
RESET = sgr(0)

# CP437 code points used.
DH, DV, DTL, DTR, DBL, DBR = 0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC
H, V, TL, TR, BL, BR = 0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9
LIGHT, MEDIUM, DARK, HALF_LOW = 0xB0, 0xB1, 0xB2, 0xDC


def ch(code, n=1):
    return chr(code) * n


def centred(text, width):
    left = (width - len(text)) // 2
    return " " * left + text + " " * (width - len(text) - left)


def rows():
    inner = 74  # box from column 3 to column 78
    title = "W I R E K I N S   -   S I M U L A T E D   D O W N L O A D"
    strip = "".join(ch(c) for c in (LIGHT, MEDIUM, DARK, MEDIUM) * 19)[:76]
    yield ESC + "[2J" + ESC + "[H"  # a clean screen, cursor home on either side
    yield "  " + FRAME + ch(DTL) + ch(DH, inner) + ch(DTR)
    yield "  " + FRAME + ch(DV) + TITLE + centred(title, inner) + FRAME + ch(DV)
    yield "  " + FRAME + ch(DBL) + ch(DH, inner) + ch(DBR)
    yield ""
    yield "   " + SHADE + strip
    yield ""
    yield "   " + NOTE + "Protocol: Wirekin-Z      Direction: receive      Checks: CRC-32"
    yield ""
    yield " " * 14 + BAR_FRAME + ch(TL) + ch(H, 50) + ch(TR)             # row 10
    yield " " * 14 + BAR_FRAME + ch(V) + BAR_EMPTY + ch(LIGHT, 50) + BAR_FRAME + ch(V)  # row 11
    yield " " * 14 + BAR_FRAME + ch(BL) + ch(H, 50) + ch(BR)             # row 12
    yield ""
    yield " " * 17 + LABEL + "File name:"                                # row 14
    yield " " * 17 + LABEL + "File size:"                                # row 15
    yield " " * 17 + LABEL + "Received:"                                 # row 16
    yield " " * 17 + LABEL + "Speed:"                                    # row 17
    yield ""
    yield "   " + SHADE + strip + RESET                                  # row 19


def main():
    out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "examples/DISPLAY.DAT")
    data = b"".join(b"D" + line.encode("latin-1") + b"\r\n" for line in rows())
    out.write_bytes(data)


if __name__ == "__main__":
    main()
