#!/usr/bin/env python3
"""Writes the demo door directory's screen file, wall and log.

ansi.dat is drawn here rather than by hand so that every block is placed by
an explicit cursor position and the art can be changed and checked again in
one step (tools/check_demo.py, tools/preview.sh). The output is CP437 with
CR LF line ends; each screen row is one line of its section.
"""
import os
import sys

ESC = "\x1b"
HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.dirname(HERE)

# Colours as SGR parameter lists. Every change starts with 0 because the
# sysop's emulator keeps bold on until a reset, so "bright, then normal"
# only works through a full reset.
FRAME = "0;1;34"
FRAME_DIM = "0;34"
RULE = "0;1;30"
LABEL = "0;36"
LABEL_HI = "0;1;36"
TEXT = "0;37"
TEXT_HI = "0;1;37"
KEY = "0;1;31"
KEY_DIM = "0;31"
BADGE = "0;1;33;41"
FIRE = ("0;1;33", "0;1;31", "0;31")

INNER = 77  # columns 2 to 78 inside a frame of columns 1 to 79


def at(row, col):
    return f"{ESC}[{row};{col}H"


def sgr(params):
    return f"{ESC}[{params}m"


def paint(*pieces):
    """Colour and text pairs: paint(FRAME, "=", TEXT, "x")."""
    out = []
    for colour, text in zip(pieces[0::2], pieces[1::2]):
        out.append(sgr(colour) + text)
    return "".join(out)


def centred(width, visible):
    return (width - visible) // 2


# A five-pixel-high alphabet for the title, drawn with half blocks so that
# it takes three screen rows.
FONT = {
    "S": [".####", "#....", ".###.", "....#", "####."],
    "C": [".####", "#....", "#....", "#....", ".####"],
    "R": ["####.", "#...#", "####.", "#..#.", "#...#"],
    "A": [".###.", "#...#", "#####", "#...#", "#...#"],
    "W": ["#...#", "#...#", "#.#.#", "##.##", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#...#", "#...#"],
    "K": ["#...#", "#..#.", "###..", "#..#.", "#...#"],
}


def title_rows(word):
    """Three text rows of half blocks; the first pixel row is left blank so
    the letters sit in the middle of their three rows."""
    pixels = [""] * 6
    for index, letter in enumerate(word):
        glyph = ["....."] + FONT[letter]
        for y in range(6):
            pixels[y] += ("." if index else "") + glyph[y]
    rows = []
    for top, bottom in ((0, 1), (2, 3), (4, 5)):
        cells = []
        for a, b in zip(pixels[top], pixels[bottom]):
            cells.append({(False, False): " ", (True, False): "\u2580",
                          (False, True): "\u2584", (True, True): "\u2588"}
                         [(a == "#", b == "#")])
        rows.append("".join(cells))
    return rows


def header(subtitle):
    """Rows 1 to 7: the framed title and the rule above the wall."""
    lines = []
    lines.append(at(1, 1) + paint(FRAME, "\u2554" + "\u2550" * INNER + "\u2557"))
    letters = title_rows("SCRAWLMARK")
    width = len(letters[0])
    left = centred(INNER, width)
    for i, row in enumerate(letters):
        fade_l = fade_r = " " * 5
        if i == 1:
            fade_l, fade_r = "\u2591\u2592\u2593 ", " \u2593\u2592\u2591"
            fade_l = " " + fade_l
            fade_r = fade_r + " "
        lines.append(at(2 + i, 1) + paint(
            FRAME, "\u2551",
            KEY_DIM, " " * (left - 5) + fade_l,
            FIRE[i], row,
            KEY_DIM, fade_r + " " * (INNER - left - width - 5),
            FRAME, "\u2551"))
    dot = " \u00b7 "
    sub = [LABEL, "a graffiti wall", RULE, dot, LABEL_HI, subtitle,
           RULE, dot, LABEL, "Scrawlmark 1.0"]
    visible = sum(len(t) for t in sub[1::2])
    left = centred(INNER, visible)
    lines.append(at(5, 1) + paint(FRAME, "\u2551" + " " * left, *sub) +
                 paint(FRAME, " " * (INNER - left - visible) + "\u2551"))
    lines.append(at(6, 1) + paint(FRAME, "\u255a" + "\u2550" * INNER + "\u255d"))
    # The wall's own columns: the name field starts in column 1 and the
    # text in column 16.
    lines.append(at(7, 1) + labelled_rule(
        [(2, " signed "), (1, " scrawled ")], " 13 marks ", 2))
    return lines


def labelled_rule(labels, last, tail):
    """A rule of columns 1 to 79 with labels in tabs: each label follows its
    run of rule characters, the last label stands tail columns from the end."""
    pieces = []
    used = 0
    for run, text in labels:
        pieces += [RULE, "\u2500" * run + "\u2524", LABEL, text, RULE, "\u251c"]
        used += run + len(text) + 2
    fill = 79 - used - len(last) - 2 - tail
    pieces += [RULE, "\u2500" * fill + "\u2524", LABEL, last, RULE,
               "\u251c" + "\u2500" * tail]
    return paint(*pieces)


def park(row=1):
    """Ends a line drawn on row 24: its own CR LF must not scroll."""
    return at(row, 1)


def wall_screen():
    lines = [sgr("0") + f"{ESC}[2J" + at(1, 1)]
    lines += header("the thirteen newest marks")
    lines.append(at(21, 1) + paint(RULE, "\u2500" * 79))
    question = "Would you like to add to the wall? "
    # The door puts the cursor on column 77 of row 22, inside the brackets.
    start = 77 - len(question) - len("(Y/N) [")
    lines.append(at(22, 2) + paint(LABEL, "\u25a0", RULE, " your turn") +
                 at(22, start) + paint(
        TEXT_HI, question, KEY_DIM, "(", KEY, "Y", KEY_DIM, "/", KEY, "N",
        KEY_DIM, ")", TEXT, " ", RULE, "[", TEXT, " ", RULE, "]"))
    hint = [LABEL, "each new line gets a colour drawn at random", RULE,
            " \u00b7 ", LABEL, "three lines per call"]
    visible = sum(len(t) for t in hint[1::2])
    lines.append(at(23, 1 + centred(79, visible)) + paint(*hint))
    lines.append(at(24, 1) + paint(FRAME_DIM, "\u2550" * 79) + sgr("0") + park())
    return lines


def ruler():
    """Columns 1 to 64: the room one wall line has."""
    pieces = []
    for col in range(1, 64):
        if col % 10 == 0:
            pieces += [LABEL, str(col // 10)]
        elif col % 5 == 0:
            pieces += [RULE, "\u253c"]
        else:
            pieces += [RULE, "\u2500"]
    pieces += [KEY, "\u2510", KEY_DIM, " \u00ab", LABEL, " 64 max"]
    merged = []
    for colour, text in zip(pieces[0::2], pieces[1::2]):
        if merged and merged[-2] == colour:
            merged[-1] += text
        else:
            merged += [colour, text]
    return at(9, 1) + paint(*merged)


def edit_screen():
    lines = [sgr("0") + f"{ESC}[2J" + at(1, 1)]
    lines.append(at(1, 1) + paint(FRAME, "\u2554" + "\u2550" * INNER + "\u2557"))
    title = [BADGE, " SCRAWLMARK ", RULE,
             " \u00b7 ", LABEL_HI, "make your mark on the wall"]
    visible = sum(len(t) for t in title[1::2])
    left = centred(INNER, visible)
    lines.append(at(2, 1) + paint(FRAME, "\u2551" + " " * left, *title) +
                 paint(FRAME, " " * (INNER - left - visible) + "\u2551"))
    lines.append(at(3, 1) + paint(FRAME, "\u255a" + "\u2550" * INNER + "\u255d"))
    lines.append(at(5, 3) + paint(
        TEXT, "Type your line and press ", TEXT_HI, "Enter", TEXT,
        ". Up to ", TEXT_HI, "64", TEXT, " characters fit on the wall;"))
    lines.append(at(6, 3) + paint(
        TEXT, "the ruler below shows where it ends. The colour is drawn at random."))
    lines.append(at(7, 3) + paint(
        TEXT, "You may leave ", TEXT_HI, "three lines", TEXT,
        " per call. A semicolon (", TEXT_HI, ";", TEXT, ") ends the line there."))
    lines.append(ruler())
    # Rows 10 to 13 belong to the door: the typed line, its colour preview
    # and the save prompt.
    box_top = "\u250c\u2500\u2524"
    lines.append(at(15, 1) + paint(
        RULE, box_top, LABEL, " once you have typed it ", RULE,
        "\u251c" + "\u2500" * (79 - 3 - 24 - 2) + "\u2510"))
    keys = [
        ("S", "ave   ", "puts the line at the bottom; the oldest one drops off the top"),
        ("A", "bort  ", "forgets the line and takes you back to the wall"),
        ("R", "eWrite", "lets you type it again, with a newly drawn colour"),
    ]
    for i, (k, rest, what) in enumerate(keys):
        visible = 2 + 4 + len(rest) + 2 + len(what)
        lines.append(at(16 + i, 1) + paint(
            RULE, "\u2502 ", KEY_DIM, " (", KEY, k, KEY_DIM, ")", TEXT_HI, rest,
            TEXT, "  " + what + " " * (78 - visible), RULE, "\u2502"))
    lines.append(at(19, 1) + paint(RULE, "\u2514" + "\u2500" * 77 + "\u2518"))
    note = [LABEL, "keep it friendly", RULE, " \u00b7 ", LABEL,
            "every caller of this board reads the wall"]
    visible = sum(len(t) for t in note[1::2])
    lines.append(at(21, 1 + centred(79, visible)) + paint(*note))
    lines.append(at(24, 1) + paint(FRAME_DIM, "\u2550" * 79) + sgr("0") + park())
    return lines


def closing_screen():
    lines = [sgr("0") + f"{ESC}[2J" + at(1, 1)]
    lines += header("the wall as you leave it")
    # Row 21 stays empty: the door writes its <Enter> prompt there.
    lines.append(at(22, 1) + paint(RULE, "\u2500" * 79))
    bye = [TEXT_HI, "Three lines is the limit for one call.", LABEL,
           "  Thanks for leaving your mark!"]
    visible = sum(len(t) for t in bye[1::2])
    lines.append(at(23, 1 + centred(79, visible)) + paint(*bye))
    lines.append(at(24, 1) + paint(FRAME_DIM, "\u2550" * 79) + sgr("0") + park())
    return lines


WALL = [
    ("NOVA", "K", "0", "First mark on the new wall! Hello, everybody."),
    ("ZEPHYR", "Q", "!", "Night shift checking in. The coffee is strong tonight."),
    ("RUSTY", "B", "6", "If you can read this you are standing too close to the wall."),
    ("TANSY", "R", "#", "Happy birthday to my little brother, he finally got a modem!"),
    ("MOTHWING", "W", "9", "To whoever draws the dragons in the message base: love them!"),
    ("PIXEL", "D", "$", "Chess players wanted! I leave my moves in the games area daily."),
    ("OLD", "H", "7", "Called at 300 baud once. Kids these days have it easy."),
    ("BRAMBLE", "T", "2", "Rain on the roof and the modem lights blinking. Cozy evening."),
    ("QUILL", "S", "@", "The new file section is a treasure chest. Thanks, sysop!"),
    ("GLIMMER", "V", "5", "Lost: one sock and my patience. Found: this wall."),
    ("ECHO", "L", "3", "echo... echo... echo..."),
    ("JUNIPER", "A", "4", "Greetings to everyone waiting for a free node. Hang in there!"),
    ("TINKER", "M", "%", "Only three lines per call. Guess I will just have to call again!"),
]


def wall_line(first, last, code, text):
    name = f"{first} {last[0]}. :"
    return "`%" + name + " " * max(0, 15 - len(name)) + "`" + code + text


def section(marker, lines):
    return b"".join((marker + line).encode("cp437") + b"\r\n" for line in lines)


def main():
    screen = (section("1", wall_screen()) + section("2", edit_screen()) +
              section("3", closing_screen()))
    with open(os.path.join(DEMO, "ansi.dat"), "wb") as out:
        out.write(screen)
    wall = b"".join(wall_line(*entry).encode("cp437") + b"\r\n" for entry in WALL)
    with open(os.path.join(DEMO, "scrawlmk.dat"), "wb") as out:
        out.write(wall)
    with open(os.path.join(DEMO, "scrawlmk.log"), "wb"):
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
