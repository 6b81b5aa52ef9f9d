#!/usr/bin/python3
"""Reads `tmux capture-pane -p -e` output on stdin and prints the cells of
one row as: column, character, foreground, background, bold, blink.

Colours come out as PC-style names so tests compare attributes, not the
bytes tmux happened to choose (it writes bright colours as 9x or as bold)."""
import re
import sys

NAMES = ["black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"]


def rows(text):
    """Cells of every row. capture-pane -e carries attributes from one row to
    the next, so the whole capture is read as one stream."""
    fg, bg, bold, bright, blink = 7, 0, False, False, False
    out = [[]]
    for part in re.split(r"(\x1b\[[0-9;]*m)", text):
        if part.startswith("\x1b["):
            params = [int(p) if p else 0 for p in part[2:-1].split(";")] or [0]
            i = 0
            while i < len(params):
                p = params[i]
                if p == 0:
                    fg, bg, bold, bright, blink = 7, 0, False, False, False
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
                elif 40 <= p <= 47:
                    bg = p - 40
                elif p == 49:
                    bg = 0
                elif 90 <= p <= 97:
                    fg, bright = p - 90, True
                elif 100 <= p <= 107:
                    bg = p - 100
                elif p in (38, 48) and i + 2 < len(params) and params[i + 1] == 5:
                    n = params[i + 2]
                    if p == 38:
                        fg, bright = n % 8, n >= 8
                    else:
                        bg = n % 8
                    i += 2
                i += 1
        else:
            for ch in part:
                if ch == "\n":
                    out.append([])
                else:
                    out[-1].append((ch, fg, bg, bold or bright, blink))
    return out


def main():
    row = int(sys.argv[1])
    all_rows = rows(sys.stdin.read())
    line = all_rows[row - 1] if row - 1 < len(all_rows) else []
    for col, (ch, fg, bg, bold, blink) in enumerate(line, start=1):
        print(col, ch, ("bright-" if bold else "") + NAMES[fg], NAMES[bg], "blink" if blink else "-")


if __name__ == "__main__":
    main()
