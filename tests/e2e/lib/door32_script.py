#!/usr/bin/python3
"""Scripted visits (JSON for caller/caller.mjs)
of a caller whom a BBS handed to the door on a socket (lib/door32_bbs.py).

  door32_script.py socket-visit DIR < visit.json > script.json
      Takes the whole visit of remote_script.py and makes it a DOOR32.SYS
      caller's: the typed line gets telnet commands of the caller's own
      (Ctrl-A, which caller.mjs --telnet-extra replaces) beside its byte
      255, and where the door used to hang up, the caller stays connected:
      the BBS greets it on the same socket after the door, and it answers.

  door32_script.py utf8-chat DIR > script.json
      A UTF-8 caller: the wall screen's frames and the rest of the screen
      file's rows as a CP437 terminal would show them, the whole screen saved
      for the test to hold against the sysop's; a chat the sysop opens with
      F2 (the prompt character, the caller's text with an accent in yellow,
      the sysop's in light cyan, ESC from the sysop), then a line with
      accents saved to the wall, and the BBS again after the door.
"""
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import remote_script  # noqa: E402

CALLER = os.path.join(os.path.dirname(HERE), "caller", "caller.mjs")
BACK = "Back at the BBS."
ANSWER = "Thanks, BBS"
# Ctrl-A stands for the caller's own telnet commands: inside a word, beside
# the 255 (sent as IAC IAC), and right before Enter (sent as CR NUL).
TYPED_WITH_COMMANDS = "Hel\x01lo\u00a0\x01from afaX\br\x01\r"
CHAT_BANNER = " The SYSOP wants to chat with you.       [ESC] to exit."
CHAT_CALLER = "Un café noir"
CHAT_SYSOP = "Bonjour"
TYPED_UTF8 = "Café crème\r"
STORED_UTF8 = "Caf. cr.me"


def back_at_bbs():
    return [{"waitText": BACK.replace(".", r"\."), "timeout": 10},
            {"send": ANSWER + "\r"},
            # The BBS closes the connection once it has the answer.
            {"waitHangup": 10}]


def socket_visit(steps):
    typed = [s for s in steps if s.get("send") == remote_script.TYPED]
    if len(typed) != 1:
        sys.exit("the visit no longer types remote_script.TYPED once")
    typed[0]["send"] = TYPED_WITH_COMMANDS
    if steps[-1] != {"waitHangup": 5}:
        sys.exit("the visit no longer ends waiting for the door's hang-up")
    # Seconds after the door ended, the line must still be up: what the
    # door used to close belongs to the BBS here.
    return steps[:-1] + [{"sleep": 500}] + back_at_bbs()


def section_rows(d, marker):
    data = remote_script.section(os.path.join(d, "ansi.dat"), marker)
    path = os.path.join(d, f"section{marker}.bin")
    with open(path, "wb") as f:
        f.write(data)
    out = subprocess.run(["node", CALLER, "--replay", path, "--rows", "24"], check=True,
                         capture_output=True, text=True).stdout
    return out.split("\n")[:24]


def utf8_chat(d):
    rows = section_rows(d, "1")
    steps = remote_script.at_question(d, "wall.before")
    # Rows the door does not write come from the screen file alone.
    steps += [{"expectRow": [r, rows[r - 1].rstrip()]} for r in (1, 2, 3, 4, 5, 6, 7, 21, 22, 23, 24)]
    steps += [{"saveScreen": os.path.join(d, "caller.screen.json")},
              {"waitFile": os.path.join(d, "sysop.done"), "timeout": 20},
              # The sysop pressed F2 at the question.
              {"waitText": r"^ The SYSOP wants to chat", "timeout": 10},
              {"waitCursor": [2, 20]},
              {"expectCells": {"row": 19, "col": 1, "text": CHAT_BANNER, "fg": 0, "bg": 6}},
              {"expectCells": {"row": 19, "col": 56, "text": " " * 25, "bg": 6}},
              {"expectCells": {"row": 20, "col": 1, "text": "\u00bb", "fg": 7, "bg": 0}},
              {"send": CHAT_CALLER + "\r"},
              {"waitCursor": [2, 21]},
              {"expectCells": {"row": 20, "col": 2, "text": CHAT_CALLER, "fg": 14, "bg": 0}},
              {"expectCells": {"row": 21, "col": 1, "text": "\u00bb", "fg": 14, "bg": 0}},
              {"saveScreen": os.path.join(d, "chat1.json")},
              # The sysop answers from the local keyboard.
              {"waitText": "^\u00bb" + CHAT_SYSOP + "$", "timeout": 10},
              {"expectCells": {"row": 21, "col": 2, "text": CHAT_SYSOP, "fg": 11, "bg": 0}},
              {"saveScreen": os.path.join(d, "chat2.json")},
              # ESC from the sysop: the chat's rows are cleared and the
              # question is asked again.
              {"waitCursor": [77, 22], "timeout": 10}]
    steps += [{"expectRow": [r, ""]} for r in range(19, 25)]
    steps += [{"send": "y"},
              {"waitCursor": [1, 10]},
              {"send": TYPED_UTF8},
              {"waitCursor": [27, 13]},
              # Line input takes only printable ASCII: each accented letter
              # is echoed and kept as ".".
              {"expectCells": {"row": 10, "col": 1, "text": STORED_UTF8, "fg": 15, "bg": 0}},
              {"remember": {"name": "drawn", "row": 12, "col": 1}},
              {"expectCells": {"row": 12, "col": 1, "text": STORED_UTF8, "fg": "$drawn", "bg": 0}},
              {"send": "s"},
              {"waitCursor": [77, 22]},
              {"expectWall": {"file": os.path.join(d, "scrawlmk.dat"), "row": 8}},
              {"expectCells": {"row": 20, "col": 16, "text": STORED_UTF8, "fg": "$drawn", "bg": 0}},
              {"send": "n"},
              {"waitText": "Press A Key To Continue"},
              {"send": "k"}]
    return steps + back_at_bbs()


def main():
    kind, d = sys.argv[1], sys.argv[2]
    if kind == "socket-visit":
        steps = socket_visit(json.load(sys.stdin))
    elif kind == "utf8-chat":
        steps = utf8_chat(d)
    else:
        sys.exit(f"unknown script {kind}")
    json.dump(steps, sys.stdout, indent=1)


if __name__ == "__main__":
    main()
