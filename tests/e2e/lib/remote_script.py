#!/usr/bin/python3
"""Writes the caller's scripted visits (JSON for caller/caller.mjs).

  remote_script.py visit DIR [--sysop-sync] [--no-hangup-wait] > script.json
      A whole visit: the wall in its colours, ignored keys, Y, a typed line
      with a backspace and a byte 255, Save, the wall again with the new
      line, Y, a line, Abort, N and the exit screen. With --sysop-sync the
      caller saves its screen after the save and waits for the test to look
      at the sysop's screen. The door closes the line at the end unless
      --no-hangup-wait (a pty link stays up).

  remote_script.py drop-question | drop-typing | drop-save | drop-saving DIR
      The caller hangs up at the Y/N question, while typing its line, right
      after answering S, or 150 ms after it (in the door's pause before the
      save).

  remote_script.py section FILE MARKER > bytes
      The bytes that the door sends for one section of a screen file.

  remote_script.py echo DIR
      The door's echo of Y at the question and of S at the save prompt
      reaches the caller at once, before the pause that follows it.
"""
import json
import os
import re
import sys

TYPED = "Hello\u00a0from afaX\br\r"   # CP437 255 (IAC on telnet) becomes "."
STORED = "Hello.from afar"
SAVE_PROMPT = "`4(`@S`4)ave (`@A`4)bort (`@R`4)eWrite [ ]"
PRESS = "`1P`2r`3e`4s`5s `6A `7K`8e`9y `0T`!o `@C`#o`$n`%t`1i`2n`3u`4e"


def bbs_name(d):
    with open(os.path.join(d, "Scrawlmk.ctl"), "rb") as f:
        for line in f.read().split(b"\r\n"):
            m = re.match(rb"(?i)BBSNAME (.*)", line)
            if m:
                return m.group(1).decode("cp437")
    return "The Lamplight Den BBS"


def at_question(d, wall):
    return [
        {"waitCursor": [77, 22], "timeout": 15},
        {"expectWall": {"file": os.path.join(d, wall), "row": 8}},
    ]


def edit_line(typed, shown):
    return [
        {"send": "y"},
        {"waitCursor": [1, 10]},
        {"send": typed},
        {"waitCursor": [27, 13]},
        # The caller's line is echoed in white, then shown in its new colour.
        {"expectCells": {"row": 10, "col": 1, "text": shown, "fg": 15, "bg": 0}},
        {"remember": {"name": "drawn", "row": 12, "col": 1}},
        {"expectCells": {"row": 12, "col": 1, "text": shown, "fg": "$drawn", "bg": 0}},
        {"expectCoded": {"row": 13, "col": 1, "text": SAVE_PROMPT}},
        # A key that is no answer leaves the cursor in the brackets.
        {"send": "q"},
        {"sleep": 300},
        {"expectCursor": [27, 13]},
    ]


def visit(d, sysop_sync, hangup_wait):
    steps = at_question(d, "wall.before")
    steps += [{"send": "x"}, {"sleep": 300}, {"expectCursor": [77, 22]}]
    steps += edit_line(TYPED, STORED)
    steps += [{"send": "s"}, {"waitCursor": [77, 22]},
              # The wall screen again, from the saved file, the new line at
              # the bottom in the colour the caller was shown.
              {"expectWall": {"file": os.path.join(d, "scrawlmk.dat"), "row": 8}},
              {"expectCells": {"row": 20, "col": 16, "text": STORED, "fg": "$drawn", "bg": 0}}]
    if sysop_sync:
        steps += [{"saveScreen": os.path.join(d, "caller.screen.json")},
                  {"waitFile": os.path.join(d, "sysop.done"), "timeout": 20}]
    steps += edit_line("Not this one\r", "Not this one")
    steps += [{"send": "a"}, {"waitCursor": [77, 22]},
              {"expectWall": {"file": os.path.join(d, "scrawlmk.dat"), "row": 8}},
              {"send": "n"},
              {"waitText": "Press A Key To Continue"},
              {"expectCoded": {"row": 3, "col": 1,
                               "text": "`@N`4ow `@R`4eturning `@T`4o `%" + bbs_name(d) + "`1.`2.`3.`4.`5.`6."}},
              {"expectCoded": {"row": 6, "col": 1, "text": PRESS}},
              {"send": "k"}]
    if hangup_wait:
        steps.append({"waitHangup": 5})
    return steps


def drop(d, where):
    steps = at_question(d, "wall.before")
    if where == "drop-typing":
        steps += [{"send": "y"}, {"waitCursor": [1, 10]}, {"send": "Half a li"}, {"waitText": "^Half a li"}]
    elif where == "drop-save":
        steps += [{"send": "y"}, {"waitCursor": [1, 10]}, {"send": "Dropped right after S\r"},
                  {"waitCursor": [27, 13]}, {"send": "s"}]
    elif where == "drop-saving":
        steps += [{"send": "y"}, {"waitCursor": [1, 10]}, {"send": "Dropped while saving\r"},
                  {"waitCursor": [27, 13]}, {"send": "s"}, {"sleep": 150}]
    elif where != "drop-question":
        sys.exit(f"unknown script {where}")
    steps.append({"hangup": True})
    return steps


def echo(d):
    # Each echo must be seen on its own, in red, before the pause ends and
    # the next screen comes.
    steps = at_question(d, "wall.before")
    steps += [{"send": "y"}, {"sawCursor": [78, 22], "left": {"ch": "Y", "fg": 4}},
              {"waitCursor": [1, 10]}, {"send": "Echo\r"}, {"waitCursor": [27, 13]},
              {"send": "a"}, {"sawCursor": [28, 13], "left": {"ch": "A", "fg": 4}},
              {"waitCursor": [77, 22]}, {"send": "y"}, {"waitCursor": [1, 10]},
              {"send": "Echo\r"}, {"waitCursor": [27, 13]},
              {"send": "s"}, {"sawCursor": [28, 13], "left": {"ch": "S", "fg": 4}},
              {"waitCursor": [77, 22]}, {"send": "n"}, {"waitText": "Press A Key To Continue"}, {"send": "k"}]
    return steps


def section(path, marker):
    # The first run of lines carrying the marker, markers dropped, line ends
    # kept, up to a Ctrl-Z.
    with open(path, "rb") as f:
        data = f.read().split(b"\x1a")[0]
    out, inside = b"", False
    for line in data.splitlines(keepends=True):
        if line[:1] == marker.encode():
            inside = True
            out += line[1:]
        elif inside:
            break
    return out


def main():
    if sys.argv[1] == "section":
        sys.stdout.buffer.write(section(sys.argv[2], sys.argv[3]))
        return
    kind, d, flags = sys.argv[1], sys.argv[2], sys.argv[3:]
    if kind == "visit":
        steps = visit(d, "--sysop-sync" in flags, "--no-hangup-wait" not in flags)
    elif kind == "echo":
        steps = echo(d)
    else:
        steps = drop(d, kind)
    json.dump(steps, sys.stdout, indent=1)


if __name__ == "__main__":
    main()
