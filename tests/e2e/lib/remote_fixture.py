#!/usr/bin/python3
"""Door directories for the remote-caller tests, and the check of what a
visit left in them.

  remote_fixture.py DIR BACKEND "FIRST LAST"
      Turns a copy of demo/ into the directory of a DOOR.SYS caller on COM1
      (BACKEND uart: the built-in serial driver; fossil: the FOSSIL key).
      Where the copy lacks the screen file, the wall or the log, small ones
      are written: a wall in all its colours with a CP437 glyph and a stray
      grave accent, and a screen file with the three sections.

  remote_fixture.py --check DIR "FIRST LAST" [--saved TEXT]... [--maybe TEXT]
      The wall is 13 whole CR LF lines, the log whole entries, and both hold
      exactly the saves named, in order, on top of wall.before and
      log.before; a --maybe save is either entirely in both or in neither.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_visit  # noqa: E402
from door_visit import crlf, saved_wall_line  # noqa: E402

CODES = "1234567890!@#$%"


def control_file(path, backend):
    lines = []
    if os.path.exists(path):
        with open(path, "rb") as f:
            lines = f.read().split(b"\x1a")[0].split(b"\r\n")
        if lines and lines[-1] == b"":
            lines.pop()
    keep = [l for l in lines if not re.match(rb"(?i)\s*(BBSTYPE|FOSSIL|XFOSSIL|COMPORT)\b", l)]
    keep.append(b"BBSTYPE DOORSYS")
    if backend == "fossil":
        keep.append(b"FOSSIL")
    elif backend != "uart":
        sys.exit("backend must be uart or fossil")
    with open(path, "wb") as f:
        f.write(crlf(keep))


def door_sys(path, name):
    with open(path, "wb") as f:
        f.write(door_visit.door_sys(name.encode("cp437"), minutes="30", security="10"))


def wall_line(first, last_initial, code, text):
    field = f"{first} {last_initial}. :".encode("cp437")
    return b"`%" + field + b" " * max(0, 15 - len(field)) + b"`" + code.encode() + text


def fixture_wall():
    names = ["ANNA", "BERT", "CORA", "DAN", "EDDA", "FINN", "GRETA", "HAL", "IDA", "JAN", "KAI", "LENA", "MO"]
    texts = [b"blue as the sea", b"green grass", b"cyan sky", b"red alert", b"magenta dusk",
             b"brown earth", b"grey \xb0\xb1\xb2 glyphs \x82t\x82", b"dark grey", b"light blue",
             b"light green", b"light cyan", b"a stray `x grave", b"light magenta"]
    return [wall_line(n, chr(ord("A") + i), CODES[i], t) for i, (n, t) in enumerate(zip(names, texts))]


def at(row, col):
    return f"\x1b[{row};{col}H".encode()


def fixture_screen():
    bar = b"\xcd" * 78
    title = lambda t: b"\xba" + t.center(78).encode() + b"\xba"
    frame = lambda t: [b"\x1b[0m\x1b[2J" + at(1, 1) + b"\x1b[1;33m\xc9" + bar + b"\xbb",
                       title(t), b"\xc8" + bar + b"\xbc\x1b[0m"]
    ask = "Add a line to the wall? (Y/N) [ ]"
    one = frame("THE WALL") + [at(22, 79 - len(ask)) + b"\x1b[0;36m" + ask.encode() + b"\x1b[0m"]
    two = frame("WRITE ON THE WALL") + [at(8, 1) + b"\x1b[0;36mYour line, 64 characters at most:\x1b[0m"]
    three = frame("THE WALL AS YOU LEAVE IT")
    out = []
    for marker, section in ((b"1", one), (b"2", two), (b"3", three)):
        out += [marker + l for l in section]
    return crlf(out)


def make(d, backend, name):
    control_file(os.path.join(d, "Scrawlmk.ctl"), backend)
    door_sys(os.path.join(d, "DOOR.SYS"), name)
    if not os.path.exists(os.path.join(d, "ansi.dat")):
        with open(os.path.join(d, "ansi.dat"), "wb") as f:
            f.write(fixture_screen())
    if not os.path.exists(os.path.join(d, "scrawlmk.dat")):
        with open(os.path.join(d, "scrawlmk.dat"), "wb") as f:
            f.write(crlf(fixture_wall()))
    if not os.path.exists(os.path.join(d, "scrawlmk.log")):
        open(os.path.join(d, "scrawlmk.log"), "wb").close()


def read_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    return data, data.split(b"\x1a")[0].split(b"\r\n")


def check(d, name, saved, maybe):
    first, last = name.split(" ", 1)

    def saved_re(text):
        return saved_wall_line(first, last, text)

    def entry(text):
        who = f"{first} {last}".encode()
        return who + b" " * max(0, 25 - len(who)) + b" \r\n" + text.encode("cp437") + b"\r\n\r\n"

    problems = []
    data, wall = read_lines(os.path.join(d, "scrawlmk.dat"))
    if not data.endswith(b"\r\n") or len(wall) != 14 or wall[-1] != b"":
        problems.append(f"the wall is not 13 CR LF lines: {data!r}")
    wall = wall[:13]
    if any(b"\n" in l or b"\r" in l for l in wall):
        problems.append("a wall line holds a stray CR or LF")
    _, before = read_lines(os.path.join(d, "wall.before"))
    before = (before[:13] + [b""] * 13)[:13]
    with open(os.path.join(d, "log.before"), "rb") as f:
        log_before = f.read()
    with open(os.path.join(d, "scrawlmk.log"), "rb") as f:
        log = f.read()

    def matches(texts):
        new = [saved_re(t) for t in texts]
        want = (before + new)[-13:]
        wall_ok = all(w.match(l) if hasattr(w, "match") else w == l for w, l in zip(want, wall))
        log_ok = log == log_before + b"".join(entry(t) for t in texts)
        return wall_ok, log_ok

    outcomes = [matches(saved)]
    if maybe is not None:
        outcomes.append(matches(saved + [maybe]))
    if not any(w and l for w, l in outcomes):
        for w, l in outcomes:
            problems.append(f"wall {'as expected' if w else 'differs'}, log {'as expected' if l else 'differs'}")
        problems.append("wall now:\n  " + "\n  ".join(repr(l) for l in wall))
        problems.append(f"log now: {log!r}")
    if os.path.exists(os.path.join(d, "tempfile.dat")):
        problems.append("tempfile.dat left behind")
    for p in problems:
        print("check:", p, file=sys.stderr)
    if maybe is not None and not problems:
        print("the save of %r is %s" % (maybe, "there" if outcomes[1][0] and outcomes[1][1] else "absent"))
    return not problems


def main():
    args = sys.argv[1:]
    if args and args[0] == "--check":
        d, name, rest = args[1], args[2], args[3:]
        saved, maybe = [], None
        while rest:
            if rest[0] == "--saved":
                saved.append(rest[1])
            elif rest[0] == "--maybe":
                maybe = rest[1]
            else:
                sys.exit(f"unknown argument {rest[0]}")
            rest = rest[2:]
        sys.exit(0 if check(d, name, saved, maybe) else 1)
    make(args[0], args[1], args[2])


if __name__ == "__main__":
    main()
