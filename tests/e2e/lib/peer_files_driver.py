#!/usr/bin/python3
"""A visit from drop files as BBS software of today writes them.

    peer_files_driver.py DOOR_BINARY SOURCE_DIR

A DORINFO1.DEF whose speed line is a number alone (57600, as ENiGMA½
writes it) for a caller known by one word (Cher, no last name): the
visit runs over stdio as any remote one (no "Carrier Dropped" at once),
and the saved wall line has a space where the missing initial would be,
no zero byte, so it lines up with the others."""
import argparse
import os
import sys
import tempfile
import shutil

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_visit  # noqa: E402
from shared_ground_driver import save_visit  # noqa: E402

DORINFO = ["Peer Board", "ANN", "SYSOP", "COM1", "57600", "0", "Cher", "", "Somewhere", "1", "100", "30"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("src")
    a = parser.parse_args()
    base = tempfile.mkdtemp(prefix="scrawl-peer-")
    d = os.path.join(base, "door")
    door_visit.make_door_dir(d, a.src, ctl=["BBSTYPE RBBS", "STATUS ON", "MAXTIME 60"],
                             drop={"DORINFO1.DEF": door_visit.crlf(DORINFO)})
    try:
        status, err = save_visit(os.path.abspath(a.binary), d, b"one word is enough")
    except TimeoutError as e:
        print("FAIL the visit: %s" % e)
        return 1
    if status != 0:
        print("FAIL exit %s, stderr %r" % (status, err))
        return 1
    with open(os.path.join(d, "scrawlmk.dat"), "rb") as f:
        last = f.read().split(b"\r\n")[12]
    if not door_visit.saved_wall_line("CHER", " ", b"one word is enough").match(last) or b"\0" in last:
        print("FAIL the wall line: %r" % last)
        return 1
    shutil.rmtree(base)
    print("PASS a DORINFO1.DEF with speed 57600 and a one-word caller: a whole remote visit, wall line %r" % last)
    return 0


if __name__ == "__main__":
    sys.exit(main())
