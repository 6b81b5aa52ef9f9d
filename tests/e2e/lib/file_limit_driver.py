#!/usr/bin/python3
"""Saves under a file-size limit (ulimit -f, as some BBSes set for their
doors): the door runs under prlimit --fsize and a save meets the limit.

    file_limit_driver.py DOOR_BINARY SOURCE_DIR

A write past the limit must fail as a full disk does, never kill the door
(SIGXFSZ) half-way through a save. Cases, each a visit over stdio that
saves one line in a fresh door directory:
- the limit falls inside the log entry: run-time error 101 naming the log,
  the log and the wall byte for byte as they were;
- the log entry fits but the new wall does not: run-time error 101 naming
  tempfile.dat, the log entry taken back, the wall as it was;
- room enough: the save goes through.
No case may leave tempfile.dat behind."""
import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_visit  # noqa: E402
from shared_ground_driver import Failure, read, run_cases, save_visit  # noqa: E402

LOG_BEFORE = door_visit.crlf(["SOMEONE ELSE".ljust(25) + " ", "an older line", ""] * 20)
TEXT = b"a line past the limit"


def limited(binary, d, limit):
    """The door under a file-size limit of limit bytes: status, stderr."""
    return save_visit(binary, d, TEXT, prefix=("prlimit", "--fsize=%d" % limit, "--"))


def refused(binary, d, limit, named):
    wall, log = read(os.path.join(d, "scrawlmk.dat")), read(os.path.join(d, "scrawlmk.log"))
    status, err = limited(binary, d, limit)
    if status != 101 or "Runtime error 101" not in err or named not in err:
        raise Failure("exit %s, report %r" % (status, err))
    if read(os.path.join(d, "scrawlmk.dat")) != wall or read(os.path.join(d, "scrawlmk.log")) != log:
        raise Failure("the wall or the log changed")
    if os.path.lexists(os.path.join(d, "tempfile.dat")):
        raise Failure("tempfile.dat stayed")
    return "refused whole: " + err.strip().splitlines()[-1]


def log_cut(binary, d):
    with open(os.path.join(d, "scrawlmk.log"), "wb") as f:
        f.write(LOG_BEFORE)
    return refused(binary, d, len(LOG_BEFORE) + 20, "scrawlmk.log")


def wall_cut(binary, d):
    # The empty log takes the entry (about 60 bytes); the new wall (some 200
    # bytes) does not fit.
    return refused(binary, d, 100, "tempfile.dat")


def room_enough(binary, d):
    status, err = limited(binary, d, 1 << 20)
    if status != 0:
        raise Failure("exit %s: %s" % (status, err))
    wall = read(os.path.join(d, "scrawlmk.dat"))
    if not door_visit.saved_wall_line("JOHN", "SMITH", TEXT).search(wall[:-2].split(b"\r\n")[-1]):
        raise Failure("the line is not on the wall: %r" % wall[-60:])
    return "saved"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("src")
    a = parser.parse_args()
    binary = os.path.abspath(a.binary)
    if shutil.which("prlimit") is None:
        print("SKIP: prlimit (util-linux) is not installed")
        return 77
    base = tempfile.mkdtemp(prefix="scrawl-fsize-")

    def case(n, run):
        d = os.path.join(base, "case%d" % n)
        door_visit.make_door_dir(d, a.src)
        return lambda: run(binary, d)

    return run_cases([("log entry cut", case(1, log_cut)), ("new wall cut", case(2, wall_cut)),
                      ("room enough", case(3, room_enough))], base)

if __name__ == "__main__":
    sys.exit(main())
