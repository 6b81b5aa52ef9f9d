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
import re
import sys

ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


def capture_rows(text):
    """The cells of every captured row as (character, PC fg, PC bg). tmux
    carries attributes from one row to the next, and writes a bright colour
    either as bold or as 90-97; a 90-97 colour is bright by itself and does
    not make the next 30-37 colour bright."""
    fg, bright, bg, bold, blink = 7, False, 0, False, False
    rows = []
    for line in text.split("\n"):
        out = []
        for part in re.split(r"(\x1b\[[0-9;]*m)", line):
            if not part.startswith("\x1b["):
                for ch in part:
                    out.append((ch, ANSI_TO_PC[fg] + (8 if bold or bright else 0) + (16 if blink else 0), ANSI_TO_PC[bg]))
                continue
            params = [int(p) if p else 0 for p in part[2:-1].split(";")]
            i = 0
            while i < len(params):
                p = params[i]
                if p == 0:
                    fg, bright, bg, bold, blink = 7, False, 0, False, False
                elif p == 1:
                    bold = True
                elif p == 22:
                    bold = False
                elif p == 5:
                    blink = True
                elif p == 25:
                    blink = False
                elif 30 <= p <= 37:
                    fg, bright = p - 30, False
                elif p == 39:
                    fg, bright = 7, False
                elif 90 <= p <= 97:
                    fg, bright = p - 90, True
                elif 40 <= p <= 47:
                    bg = p - 40
                elif 100 <= p <= 107:
                    bg = p - 100
                elif p == 49:
                    bg = 0
                elif p in (38, 48) and i + 2 < len(params) and params[i + 1] == 5:
                    n = params[i + 2]
                    if p == 38:
                        fg, bright = n % 8, n >= 8
                    else:
                        bg = n % 8
                    i += 2
                i += 1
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
