"""Compares what tmux shows of the terminal driver's pane with the driver's
screen model, cell by cell: glyph, colours, bold, blink.

  terminal_check.py compare MODEL CAPTURE MODE   MODE: sixteen, eight or mono
  terminal_check.py echo MODEL                   the text of the key rows

MODEL is the driver's dump (25 rows of 80 cells as hex byte and attribute,
then "column row visible"); CAPTURE is `tmux capture-pane -p -e -N`.
"""
import re
import sys

# The pictures of the control bytes, as the PC's display adapter draws them.
CONTROL_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"

# Terminal colour numbers of the PC's colours 0-7 (the terminal counts red
# before blue).
PC_TO_TERMINAL = [0, 4, 2, 6, 1, 5, 3, 7]


def glyph(byte):
    if byte < 32:
        return CONTROL_GLYPHS[byte]
    if byte == 127:
        return "⌂"
    return bytes([byte]).decode("cp437")


def read_model(path):
    with open(path) as f:
        lines = f.read().split("\n")
    cells = []
    for row in lines[:25]:
        cells.append([(int(row[i:i + 2], 16), int(row[i + 2:i + 4], 16)) for i in range(0, 320, 4)])
    column, row, visible = (int(v) for v in lines[25].split())
    return cells, (column, row, visible)


def expected_look(attr, mode):
    fg = attr & 0x0F
    bg = (attr >> 4) & 0x07
    look = {"bg": PC_TO_TERMINAL[bg], "blink": bool(attr & 0x80), "reverse": False, "underline": False}
    if mode == "mono":
        return {"fg": "default", "bg": "default", "blink": bool(attr & 0x80), "reverse": bg != 0,
                "underline": False, "bold": fg >= 8}
    if mode == "sixteen":
        look["fg"] = PC_TO_TERMINAL[fg & 7] + (8 if fg >= 8 else 0)
        look["bold"] = False
    else:
        look["fg"] = PC_TO_TERMINAL[fg & 7]
        look["bold"] = fg >= 8
    return look


SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def apply_sgr(state, params):
    values = [int(p) if p else 0 for p in params.replace(":", ";").split(";")] if params else [0]
    i = 0
    while i < len(values):
        v = values[i]
        if v == 0:
            state.update(fg="default", bg="default", bold=False, blink=False, reverse=False, underline=False)
        elif v == 1:
            state["bold"] = True
        elif v == 22:
            state["bold"] = False
        elif v == 4:
            state["underline"] = True
        elif v == 24:
            state["underline"] = False
        elif v == 5:
            state["blink"] = True
        elif v == 25:
            state["blink"] = False
        elif v == 7:
            state["reverse"] = True
        elif v == 27:
            state["reverse"] = False
        elif 30 <= v <= 37:
            state["fg"] = v - 30
        elif 90 <= v <= 97:
            state["fg"] = v - 90 + 8
        elif v == 39:
            state["fg"] = "default"
        elif 40 <= v <= 47:
            state["bg"] = v - 40
        elif 100 <= v <= 107:
            state["bg"] = v - 100 + 8
        elif v == 49:
            state["bg"] = "default"
        elif v in (38, 48) and i + 1 < len(values):
            key = "fg" if v == 38 else "bg"
            if values[i + 1] == 5 and i + 2 < len(values):
                state[key] = values[i + 2]
                i += 2
            elif values[i + 1] == 2 and i + 4 < len(values):
                state[key] = tuple(values[i + 2:i + 5])
                i += 4
        i += 1


def read_capture(path):
    """The pane as rows of (character, look). tmux writes only changes of
    attributes, carried across line ends."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    state = {"fg": "default", "bg": "default", "bold": False, "blink": False, "reverse": False,
             "underline": False}
    rows = [[]]
    pos = 0
    while pos < len(text):
        m = SGR.match(text, pos)
        if m:
            apply_sgr(state, m.group(1))
            pos = m.end()
            continue
        ch = text[pos]
        pos += 1
        if ch == "\n":
            rows.append([])
        else:
            rows[-1].append((ch, dict(state)))
    return rows


def compare(model_path, capture_path, mode):
    cells, _ = read_model(model_path)
    shown = read_capture(capture_path)
    faults = []
    for y in range(25):
        row = shown[y] if y < len(shown) else []
        # tmux leaves out blanks on the default background at a row's end;
        # there only the background is visible, so only it is compared.
        trimmed = 80 - len(row)
        row = row + [(None, None)] * trimmed
        for x in range(80):
            byte, attr = cells[y][x]
            want_ch = glyph(byte)
            want = expected_look(attr, mode)
            if mode == "eight" and (attr & 0x07) == 7 and (attr & 0x70) == 0x70:
                # With 64 pairs there is none for grey on grey. Bright white
                # on grey (readable on a PC) is drawn black on the grey;
                # grey on grey (unreadable there too) as blanks.
                if attr & 0x08:
                    want["bold"] = False
                else:
                    want_ch = " "
                want["fg"] = 0
            ch, look = row[x]
            if ch is None:
                if want_ch != " " or want["bg"] != "default" or want["reverse"]:
                    faults.append(f"cell {x + 1},{y + 1} byte {byte:02X} attr {attr:02X}: shown as a trimmed blank")
                continue
            got = {k: look[k] for k in want}
            if ch != want_ch or got != want:
                faults.append(f"cell {x + 1},{y + 1} byte {byte:02X} attr {attr:02X}: "
                              f"shown {ch!r} {got}, expected {want_ch!r} {want}")
    for fault in faults[:10]:
        print(fault)
    if len(faults) > 10:
        print(f"... {len(faults)} differences in all")
    return 1 if faults else 0


def echo(model_path):
    cells, _ = read_model(model_path)
    text = "".join(chr(b) for y in range(16, 24) for b, _ in cells[y])
    print(text.rstrip())
    return 0


def main(argv):
    if len(argv) == 5 and argv[1] == "compare":
        return compare(argv[2], argv[3], argv[4])
    if len(argv) == 3 and argv[1] == "echo":
        return echo(argv[2])
    if len(argv) == 3 and argv[1] == "cursor":
        _, cursor = read_model(argv[2])
        print(f"{cursor[0] - 1},{cursor[1] - 1},{cursor[2]}")
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
