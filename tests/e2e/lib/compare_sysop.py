#!/usr/bin/python3
"""Compares the caller's screen (saved by caller.mjs as JSON) with the
sysop's screen (tmux capture-pane -p -e, on stdin), cell by cell over the
session window, rows 1 to 24: the same character everywhere, the same
background everywhere and the same foreground wherever a character shows.

  compare_sysop.py CALLER.json < capture
  compare_sysop.py --wall WALLFILE < capture
      rows 8 to 20 show the 13 lines of the wall file, each character in
      the colour its colour codes give (a terminal that shows the caller's
      screen, such as a telnet client in tmux)
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cells import rows as sgr_rows  # noqa: E402  (the SGR reading shared with cells.py)

ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


def capture_rows(text):
    """The cells of every captured row as (character, PC fg, PC bg), padded
    to 80 columns and 25 rows."""
    rows = []
    for line in sgr_rows(text):
        out = [(ch, ANSI_TO_PC[fg] + (8 if bold else 0) + (16 if blink else 0), ANSI_TO_PC[bg])
               for ch, fg, bg, bold, blink in line]
        while len(out) < 80:
            out.append((" ", 7, 0))
        rows.append(out)
    while len(rows) < 25:
        rows.append([(" ", 7, 0)] * 80)
    return rows


CODES = "1234567890!@#$%"


def check_wall(path, rows):
    with open(path, "rb") as f:
        wall = (f.read().split(b"\x1a")[0].decode("cp437").split("\r\n") + [""] * 13)[:13]
    problems = []
    fore = 7
    for i, text in enumerate(wall):
        want = []
        k = 0
        while k < len(text):
            if text[k] == "`" and k + 1 < len(text) and text[k + 1] in CODES:
                fore = CODES.index(text[k + 1]) + 1
                k += 2
                continue
            want.append((text[k], fore))
            k += 1
        row = rows[7 + i]
        for c in range(80):
            ch, fg = want[c] if c < len(want) else (" ", None)
            sch, sfg, sbg = row[c]
            if ch != sch or sbg != 0 or (fg is not None and ch != " " and fg != sfg):
                problems.append(f"row {8 + i} column {c + 1}: shows '{sch}' fg {sfg} bg {sbg}, wall line {i + 1} wants '{ch}' fg {fg}")
                break
    for p in problems:
        print(p)
    return 1 if problems else 0


def main():
    if sys.argv[1] == "--wall":
        return check_wall(sys.argv[2], capture_rows(sys.stdin.read()))
    with open(sys.argv[1]) as f:
        caller = json.load(f)["rows"]
    rows = capture_rows(sys.stdin.read())
    problems = []
    for r in range(24):
        mine = rows[r]
        for c in range(80):
            ch, fg, bg = caller[r][c]
            sch, sfg, sbg = mine[c]
            if ch != sch or bg != sbg or (ch != " " and fg != sfg):
                problems.append(f"row {r + 1} column {c + 1}: caller '{ch}' fg {fg} bg {bg}, sysop '{sch}' fg {sfg} bg {sbg}")
    for p in problems[:20]:
        print(p)
    if problems:
        print(f"{len(problems)} cells differ")
        return 1
    print("the sysop's screen shows what the caller sees (rows 1-24)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
