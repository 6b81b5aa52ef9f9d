#!/usr/bin/python3
"""A caller pastes a long line at the edit line, over each kind of line and
through both serial back ends.

    paste_driver.py DOOR_BINARY SOURCE_DIR [--size BYTES] [--report]

Each visit: the caller answers Y, pastes SIZE characters and Enter in one
write, and the door must echo every character, in order, then take the
Enter (the save prompt follows), save the line editor's first 255
characters to the log and end normally. Lines: the door's stdio, a telnet
listener, and a pseudo-terminal standing in for a modem link; back ends:
the built-in UART driver and the FOSSIL driver.

With --report a visit that loses characters is reported with its figures
(characters echoed, Enter taken or not) instead of failing at once."""
import argparse
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_visit  # noqa: E402
from door_visit import Door  # noqa: E402

CSI = re.compile(rb"\x1b\[[0-9;]*[A-Za-z]")


def paste_text(size):
    # Letters only: no command separator, nothing the line editor changes.
    letters = b"abcdefghijklmnopqrstuvwxyz"
    return bytes(letters[i % 26] for i in range(size))


def visit(binary, workdir, line, backend, paste):
    if backend == "fossil":
        with open(os.path.join(workdir, "Scrawlmk.ctl"), "ab") as f:
            f.write(b"FOSSIL\r\n")
    door = Door(binary, workdir, telnet_port=door_visit.free_port() if line == "telnet" else None,
                tty=line == "tty")
    figures = {"echoed": 0, "enter": False, "seconds": 0.0}
    try:
        at = door.reach_wall()
        door.send(b"y")
        at = door.wait_for(door_visit.EDIT_LINE, at)
        start = time.monotonic()
        door.send(paste + b"\r")
        try:
            end = door.wait_for(door_visit.SAVE_PROMPT, at, timeout=60)
            figures["enter"] = True
        except TimeoutError:
            end = door.size()
        figures["seconds"] = time.monotonic() - start
        with door.cond:
            out = bytes(door.out[at:end])
        # The line is echoed in the colour the edit line sets first.
        echo = CSI.sub(b"", out.split(b"\r\n")[0])
        figures["echoed"] = len(echo)
        figures["whole"] = echo == paste
        if figures["enter"]:
            door.send(b"s")
            at = door.wait_for(door_visit.WALL_PROMPT, end, timeout=30)
            door.send(b"n")
            door.wait_for(door_visit.RETURNING, at)
            door.send(b"x")
            status, _ = door.finish(30)
            figures["exit"] = status
            with open(os.path.join(workdir, "scrawlmk.log"), "rb") as f:
                figures["logged"] = paste[:255] in f.read()
    finally:
        door.kill()
        door.finish(10)
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("src")
    parser.add_argument("--size", type=int, default=8192)
    parser.add_argument("--report", action="store_true")
    a = parser.parse_args()
    paste = paste_text(a.size)
    failed = False
    for line in ("stdio", "telnet", "tty"):
        for backend in ("uart", "fossil"):
            workdir = tempfile.mkdtemp(prefix="scrawl-paste-")
            try:
                door_visit.make_door_dir(workdir, a.src)
                f = visit(a.binary, workdir, line, backend, paste)
            finally:
                shutil.rmtree(workdir, ignore_errors=True)
            ok = f["whole"] and f["enter"] and f.get("exit") == 0 and f.get("logged")
            print("%s %s, %s back end: %d of %d characters echoed, Enter %s, %.2f s" %
                  ("PASS" if ok else "FAIL", line, backend, f["echoed"], len(paste),
                   "taken" if f["enter"] else "lost", f["seconds"]))
            if not ok:
                failed = True
                if f["enter"] and (f.get("exit") != 0 or not f.get("logged")):
                    print("  exit code %s, line in the log: %s" % (f.get("exit"), f.get("logged")))
    return 1 if failed and not a.report else 0


if __name__ == "__main__":
    sys.exit(main())
