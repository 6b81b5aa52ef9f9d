#!/usr/bin/env python3
"""Checks the demo door directory: the screen file's structure and layout,
the wall and the log.

The screen file is played through a small model of the sysop's ANSI
emulator and console (characters wrap at column 80 at once and a line feed
on row 24 scrolls the 24-row window), so a row that reaches column 80 or a
line end on row 24 shows up here even where a terminal would hide it.
Exit status 0 when every check passes; each failure is printed.

    tools/check_demo.py [DOOR_DIRECTORY]   (the demo directory by default)
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.dirname(HERE)
ESC = 0x1B

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def split_lines(data):
    """Lines with their CR LF; a last line without one is reported."""
    lines = data.split(b"\r\n")
    if lines[-1] != b"":
        fail(f"the last line does not end in CR LF: {lines[-1][:40]!r}")
    return lines[:-1]


def check_structure(data):
    if b"\x1a" in data:
        fail("the screen file holds a Ctrl-Z")
    lines = split_lines(data)
    order = []
    for number, line in enumerate(lines, 1):
        if b"\r" in line or b"\n" in line:
            fail(f"line {number} holds a bare CR or LF")
        if line[:1] not in (b"1", b"2", b"3"):
            fail(f"line {number} starts with {line[:1]!r}, not a marker 1, 2 or 3")
            continue
        if not order or order[-1] != line[:1]:
            order.append(line[:1])
    if order != [b"1", b"2", b"3"]:
        fail(f"sections appear in the order {order}, not 1, 2, 3 (each one run)")
    return lines


CSI = re.compile(rb"\x1b\[([0-9;]*)([A-Za-z])")
ALLOWED_SGR = {0, 1, 5} | set(range(30, 38)) | set(range(40, 48))


class Screen:
    """The subset of the local screen that the emulator drives."""

    def __init__(self):
        self.x, self.y = 1, 1
        self.cells = {}
        self.saved = None
        self.problems = []

    def clear(self):
        self.cells = {}
        self.x, self.y = 1, 1

    def line_feed(self):
        if self.y == 24:
            self.problems.append("a line feed on row 24 scrolls the window")
        else:
            self.y += 1

    def put(self, ch):
        if self.x == 80:
            self.problems.append(f"writes column 80 on row {self.y}")
        self.cells[(self.y, self.x)] = ch
        self.x += 1
        if self.x > 80:
            self.x = 1
            self.line_feed()


def play(section_bytes, name):
    """Plays one section; returns the screen and the number of SGR resets
    seen after the last visible character."""
    screen = Screen()
    i = 0
    sequences = []
    while i < len(section_bytes):
        b = section_bytes[i]
        if b == ESC:
            m = CSI.match(section_bytes, i)
            if not m:
                fail(f"section {name}: an ESC at byte {i} starts no known sequence")
                i += 1
                continue
            params, final = m.group(1).decode(), m.group(2).decode()
            numbers = params.split(";")
            if any(len(p) > 2 for p in numbers):
                fail(f"section {name}: {m.group(0)!r} has a number of three digits")
            if final in "Hf":
                parts = (numbers + ["", ""])[:2]
                row = int(parts[0] or 1)
                col = int(parts[1] or 1)
                if not (1 <= row <= 24 and 1 <= col <= 79):
                    fail(f"section {name}: {m.group(0)!r} leaves the drawing area")
                screen.y, screen.x = row, col
            elif final == "m":
                values = [int(p) for p in numbers if p != ""] or [0]
                bad = [v for v in values if v not in ALLOWED_SGR]
                if bad:
                    fail(f"section {name}: SGR {bad} is not shown by the emulator")
            elif final == "J":
                if params != "2":
                    fail(f"section {name}: {m.group(0)!r}: use ESC[2J to clear")
                screen.clear()
            elif final in "sKu":
                fail(f"section {name}: {m.group(0)!r} is not needed here; place blocks by position")
            else:
                fail(f"section {name}: {m.group(0)!r} is not a sequence this file should use")
            sequences.append((len(screen.cells), m.group(0)))
            i = m.end()
            continue
        if b == 0x0D:
            screen.x = 1
        elif b == 0x0A:
            screen.line_feed()
        elif b < 0x20 or b == 0x7F:
            fail(f"section {name}: control byte {b} at {i}")
        else:
            screen.put(b)
        i += 1
    for problem in sorted(set(screen.problems)):
        fail(f"section {name}: {problem}")
    return screen, sequences


def section_bytes(lines, marker):
    return b"".join(line[1:] + b"\r\n" for line in lines if line[:1] == marker)


def row_text(screen, row, first, last):
    return bytes(screen.cells.get((row, c), 0x20) for c in range(first, last + 1))


def check_sections(lines):
    for marker, empty_rows in ((b"1", range(8, 21)), (b"2", range(10, 14)),
                               (b"3", range(8, 22))):
        name = marker.decode()
        data = section_bytes(lines, marker)
        if not re.match(rb"(\x1b\[0m)?\x1b\[2J\x1b\[(1;1)?H", data):
            fail(f"section {name} does not start by clearing and homing (ESC[2J ESC[H)")
        screen, sequences = play(data, name)
        sgrs = [s for s in sequences if s[1].endswith(b"m")]
        if not sgrs or sgrs[-1][1] != b"\x1b[0m" or sgrs[-1][0] != len(screen.cells):
            fail(f"section {name} does not end with the colours reset (ESC[0m)")
        # Drawing order aside, the door's rows must hold nothing at all.
        drawn = sorted({row for (row, _col) in screen.cells if row in empty_rows})
        if drawn:
            fail(f"section {name} draws on rows {drawn}, which belong to the door")
        if any(row == 25 for (row, _col) in screen.cells):
            fail(f"section {name} draws on row 25")
        if marker == b"1":
            slot = row_text(screen, 22, 76, 78)
            if slot != b"[ ]" or (22, 77) not in screen.cells:
                fail(f"section 1: columns 76-78 of row 22 hold {slot!r}, not the answer slot \"[ ]\"")
            if (22, 79) in screen.cells and screen.cells[(22, 79)] != 0x20:
                fail("section 1: something stands right of the answer slot")
        print(f"section {name}: {len(data)} bytes, {len(screen.cells)} cells drawn, "
              f"rows {min(r for r, _ in screen.cells)}-{max(r for r, _ in screen.cells)}")


WALL_LINE = re.compile(rb"`%([A-Z0-9]+) ([A-Z0-9])\. :( *)`([1-90!@#$%])(.*)")


def check_wall(data):
    lines = split_lines(data)
    if len(lines) != 13:
        fail(f"the wall holds {len(lines)} lines, not 13")
    codes = []
    for number, line in enumerate(lines, 1):
        m = WALL_LINE.fullmatch(line)
        if not m:
            fail(f"wall line {number} is not in the saved-line form: {line!r}")
            continue
        first, _initial, pad, code, text = m.groups()
        field = len(first) + 5
        if len(pad) != max(0, 15 - field):
            fail(f"wall line {number}: {len(pad)} spaces after a name field of {field}")
        if len(text) > 64:
            fail(f"wall line {number}: the text has {len(text)} characters")
        if b"`" in text or b";" in text:
            fail(f"wall line {number}: a caller's text cannot hold that: {text!r}")
        codes.append(code)
    if len(set(codes)) < 10:
        fail(f"the wall uses only {len(set(codes))} colour codes")
    print(f"wall: {len(lines)} lines, codes {b''.join(codes).decode()}")


def main():
    global DEMO
    if len(sys.argv) > 1:
        DEMO = sys.argv[1]
    with open(os.path.join(DEMO, "ansi.dat"), "rb") as f:
        screen = f.read()
    check_sections(check_structure(screen))
    with open(os.path.join(DEMO, "scrawlmk.dat"), "rb") as f:
        check_wall(f.read())
    size = os.path.getsize(os.path.join(DEMO, "scrawlmk.log"))
    if size:
        fail(f"the log holds {size} bytes; it starts empty")
    else:
        print("log: empty")
    print("all checks passed" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
