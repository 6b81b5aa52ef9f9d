#!/usr/bin/python3
"""The door directory is shared ground: what someone else put there must
not turn the door against its user, and the sysop's own links must work.

    shared_ground_driver.py DOOR_BINARY SOURCE_DIR [--nodes N]

Each case is a visit over stdio in a fresh door directory (the door runs as
root here, so "someone else" is user 65534, who owns the links made for
him):
- links where the temporary file goes (TEMPFILE.DAT, tempfile.dat) point
  outside: a save writes nothing through them, the wall stays a file;
- someone else keeps re-creating tempfile.dat as a link while callers
  save: each save goes through or gives up with run-time error 80, the
  files whole;
- the wall or the log as someone else's link: refused with run-time error
  5 naming the file, nothing written anywhere;
- the error log and an export through someone else's link to a directory,
  and an export over the door's own log: refused and reported, the save
  made;
- the wall as the sysop's own link to a wall elsewhere: the new wall
  replaces the real file and the link stays;
- a FIFO or a device in place of the wall, the log or the screen file: the
  wall and the log are refused with run-time error 5 at once, the screen
  file counts as missing (the visit goes on);
- two door directories sharing one wall through links, each with its own
  log, N nodes of each saving three lines at the same moments: every saved
  line is logged once in its directory's log, each node's lines reach the
  wall in the order it saved them, and nothing is left behind."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_visit  # noqa: E402
import load_driver  # noqa: E402
from door_visit import Door  # noqa: E402

STRANGER = 65534
LIMIT_S = 2.0


class Failure(Exception):
    pass


def read(path):
    with open(path, "rb") as f:
        return f.read()


def stranger_link(target, path):
    os.symlink(target, path)
    os.lchown(path, STRANGER, -1)


def save_visit(binary, d, text, prefix=()):
    """A whole visit that saves one line (the door run under prefix); the
    door's exit status and stderr."""
    door = Door(binary, d, prefix=prefix)
    try:
        at = door.reach_wall()
        at = door.type_line(text, at)
        door.send(b"s")
        try:
            at = door.wait_for(door_visit.WALL_PROMPT, at, timeout=10)
            door.send(b"n")
            door.wait_for(door_visit.RETURNING, at)
            door.send(b"x")
        except TimeoutError:
            pass  # the door ended during the save
        status, _ = door.finish(10)
        return status, door.stderr.decode("latin-1")
    finally:
        door.kill()
        door.finish(5)


def expect_saved(d, text):
    wall = read(os.path.join(d, "scrawlmk.dat"))
    if not wall.endswith(text + b"\r\n") or wall.count(b"\r\n") != 13:
        raise Failure("the saved line is not at the bottom of a 13-line wall: %r" % wall[-80:])


def temp_links(binary, d, outside):
    victim = os.path.join(outside, "victim")
    with open(victim, "wb") as f:
        f.write(b"not the door's\r\n")
    stranger_link(victim, os.path.join(d, "TEMPFILE.DAT"))
    status, err = save_visit(binary, d, b"past the TEMPFILE.DAT link")
    if status != 0:
        raise Failure("exit %s: %s" % (status, err))
    expect_saved(d, b"past the TEMPFILE.DAT link")
    stranger_link(victim, os.path.join(d, "tempfile.dat"))
    status, err = save_visit(binary, d, b"past the tempfile.dat link")
    if status != 0:
        raise Failure("exit %s: %s" % (status, err))
    expect_saved(d, b"past the tempfile.dat link")
    if read(victim) != b"not the door's\r\n":
        raise Failure("the file behind the link was written")
    if os.path.islink(os.path.join(d, "scrawlmk.dat")) or os.path.lexists(os.path.join(d, "tempfile.dat")):
        raise Failure("the wall became a link, or tempfile.dat stayed")
    return "two saves wrote nothing through TEMPFILE.DAT or tempfile.dat pointing outside"


RACER = """
import os, sys, time
victim, name, end = sys.argv[1], sys.argv[2], time.monotonic() + float(sys.argv[3])
while time.monotonic() < end:
    try:
        os.symlink(victim, name)
    except FileExistsError:
        pass
"""


def temp_race(binary, d, outside, visits=4):
    """Another user keeps putting a link under tempfile.dat, as fast as he
    can, while callers save: each save either goes through or ends with
    run-time error 80 naming tempfile.dat and both files as they were;
    nothing is written through the link."""
    victim = os.path.join(outside, "victim")
    with open(victim, "wb") as f:
        f.write(b"not the door's\r\n")
    for path in (os.path.dirname(d), outside):
        os.chmod(path, 0o755)
    os.chmod(d, 0o777)  # the stranger may write the door directory
    temp = os.path.join(d, "tempfile.dat")
    racer = subprocess.Popen(["setpriv", "--reuid=%d" % STRANGER, "--regid=%d" % STRANGER, "--clear-groups",
                              sys.executable, "-c", RACER, victim, temp, "60"])
    outcomes = []
    try:
        end = time.monotonic() + 5
        while not os.path.islink(temp):
            if time.monotonic() > end or racer.poll() is not None:
                raise Failure("the racing process made no link")
            time.sleep(0.01)
        for n in range(visits):
            text = b"racing save %d" % n
            wall, log = read(os.path.join(d, "scrawlmk.dat")), read(os.path.join(d, "scrawlmk.log"))
            status, err = save_visit(binary, d, text)
            if status == 0:
                expect_saved(d, text)
                outcomes.append("saved")
            elif status == 80 and "Runtime error 80: File exists (tempfile.dat)" in err:
                if (read(os.path.join(d, "scrawlmk.dat")), read(os.path.join(d, "scrawlmk.log"))) != (wall, log):
                    raise Failure("a save that gave up changed the wall or the log")
                outcomes.append("gave up")
            else:
                raise Failure("exit %s: %r" % (status, err))
        if racer.poll() is not None:
            raise Failure("the racing process stopped")
    finally:
        racer.kill()
        racer.wait()
    if read(victim) != b"not the door's\r\n" or os.path.islink(os.path.join(d, "scrawlmk.dat")):
        raise Failure("the file behind the link was written, or the wall became a link")
    return "%d saves against a racing link: %s" % (visits, ", ".join(outcomes))


def strangers_link(binary, d, outside, name):
    target = os.path.join(outside, name)
    shutil.copy(os.path.join(d, name), target)
    os.remove(os.path.join(d, name))
    stranger_link(target, os.path.join(d, name))
    before = read(target), read(os.path.join(d, "scrawlmk.dat" if name != "scrawlmk.dat" else name))
    door = Door(binary, d)
    try:
        if name == "scrawlmk.dat":
            # The wall is refused before its first screen.
            door.wait_for(door_visit.RIP_QUERY)
            door.send(door_visit.NO_RIP)
        else:
            at = door.reach_wall()
            at = door.type_line(b"a line for a stranger's log", at)
            door.send(b"s")
        status, _ = door.finish(10)
    finally:
        door.kill()
        door.finish(5)
    err = door.stderr.decode("latin-1")
    if status != 5 or "Runtime error 5" not in err or name not in err:
        raise Failure("exit %s, report %r" % (status, err))
    if (read(target), read(os.path.join(d, "scrawlmk.dat" if name != "scrawlmk.dat" else name))) != before:
        raise Failure("something was written")
    return "refused: %s" % err.strip().splitlines()[-1]


def strangers_directory(binary, d, outside):
    """The error log and the exports through another user's link to a
    directory of his, and an export over the door's own log: none is
    written, each is reported, the save goes through."""
    os.symlink(outside, os.path.join(d, "logs"))
    os.lchown(os.path.join(d, "logs"), STRANGER, -1)
    with open(os.path.join(d, "Scrawlmk.ctl"), "ab") as f:
        f.write(door_visit.crlf(["ERRORLOG logs/errors.log", "EXPORT TEXT logs/wall.txt",
                                 "EXPORT TEXT scrawlmk.log", "EXPORT TEXT wall.txt"]))
    status, err = save_visit(binary, d, b"past the stranger's logs")
    if status != 0:
        raise Failure("exit %s: %s" % (status, err))
    expect_saved(d, b"past the stranger's logs")
    expected = ["the error log logs/errors.log cannot be written: logs/errors.log: the link logs belongs to user %d"
                % STRANGER,
                "export of the wall to logs/wall.txt failed: logs/wall.txt: the link logs belongs to user %d" % STRANGER,
                "export of the wall to scrawlmk.log failed: that is the door's own file"]
    missing = [e for e in expected if e not in err]
    if missing:
        raise Failure("not reported: %r in %r" % (missing, err))
    if os.listdir(outside):
        raise Failure("written through the link: %r" % os.listdir(outside))
    if read(os.path.join(d, "scrawlmk.log")).count(b"past the stranger's logs") != 1:
        raise Failure("the log is not one entry")
    if b"past the stranger's logs" not in read(os.path.join(d, "wall.txt")):
        raise Failure("the export beside the wall was not written")
    return "error log and export refused, the log not replaced, the save and the other export made"


def sysops_link(binary, d, outside):
    shared = os.path.join(outside, "shared")
    os.makedirs(shared)
    shutil.move(os.path.join(d, "scrawlmk.dat"), os.path.join(shared, "scrawlmk.dat"))
    os.symlink(os.path.join(shared, "scrawlmk.dat"), os.path.join(d, "scrawlmk.dat"))
    status, err = save_visit(binary, d, b"through the sysop's link")
    if status != 0:
        raise Failure("exit %s: %s" % (status, err))
    if not os.path.islink(os.path.join(d, "scrawlmk.dat")):
        raise Failure("the link was replaced by a file")
    expect_saved(shared, b"through the sysop's link")
    left = sorted(set(os.listdir(shared)) - {"scrawlmk.dat", "scrawlmk.lck"})
    if left or os.path.lexists(os.path.join(d, "tempfile.dat")):
        raise Failure("left behind: %r" % left)
    return "the real wall took the line, the link stayed"


def special_file(binary, d, name, kind):
    path = os.path.join(d, name)
    os.remove(path)
    if kind == "FIFO":
        os.mkfifo(path)
    else:
        os.symlink("/dev/zero", path)
    wall_before = read(os.path.join(d, "scrawlmk.dat")) if name != "scrawlmk.dat" else None
    door = Door(binary, d)
    try:
        door.wait_for(door_visit.RIP_QUERY)
        door.send(door_visit.NO_RIP)
        if name == "ansi.dat":
            at = door.wait_for(b"File ansi.dat missing")
            at = door.wait_for(door_visit.WALL_PROMPT, at)
            door.send(b"n")
            door.wait_for(door_visit.RETURNING, at)
            door.send(b"x")
            expected = 0
        elif name == "scrawlmk.log":
            at = door.wait_for(door_visit.WALL_PROMPT)
            at = door.type_line(b"a line for a FIFO log", at)
            door.send(b"s")
            expected = 5
        else:
            expected = 5
        since = time.monotonic()
        status, _ = door.finish(10)
        took = time.monotonic() - since
    finally:
        door.kill()
        door.finish(5)
    err = door.stderr.decode("latin-1")
    if status != expected:
        raise Failure("exit %s, expected %s: %r" % (status, expected, err))
    if expected == 5 and (name not in err or took > LIMIT_S + 0.5):
        raise Failure("report %r after %.1f s" % (err, took))
    if wall_before is not None and read(os.path.join(d, "scrawlmk.dat")) != wall_before:
        raise Failure("the wall changed")
    return "screen file counted as missing" if expected == 0 else "refused: " + err.strip().splitlines()[-1]


def shared_wall(binary, base, src, nodes):
    """Two door directories, one wall through links, nodes of both saving
    at once."""
    shared = os.path.join(base, "shared")
    os.makedirs(shared)
    seeds = ["`7seed line %d" % i for i in range(1, 14)]
    with open(os.path.join(shared, "scrawlmk.dat"), "wb") as f:
        f.write(door_visit.crlf(seeds))
    doors = []
    for side in ("a", "b"):
        d = os.path.join(base, "door_" + side)
        door_visit.make_door_dir(d, src, status="OFF")
        os.remove(os.path.join(d, "DOOR.SYS"))
        os.remove(os.path.join(d, "scrawlmk.dat"))
        os.symlink("../shared/scrawlmk.dat", os.path.join(d, "scrawlmk.dat"))
        doors.append(d)
    callers = []
    for p in range(2 * nodes):
        node = os.path.join(base, "node%02d" % p)
        first, last = load_driver.caller_name(p)
        door_visit.make_door_dir(node, src, first, last)
        callers.append(node)
    barrier = threading.Barrier(2 * nodes)
    errors = []
    threads = [threading.Thread(target=load_driver.visit,
                                args=(binary, doors[p % 2], callers[p], p, b"round 0 node %d" % p,
                                      lambda s: barrier.wait(60), barrier.abort, errors))
               for p in range(2 * nodes)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if errors:
        raise Failure("\n".join(errors))
    logged = []
    for side, d in enumerate(doors):
        entries = load_driver.parse_log(read(os.path.join(d, "scrawlmk.log")))
        for name, typed in entries:
            p = int(re.match(rb"round 0 node (\d+) save \d$", typed).group(1))
            if p % 2 != side:
                raise Failure("node %d's line is in the other directory's log" % p)
        logged += entries
    expected = {(("%s %s" % load_driver.caller_name(p)).encode(), b"round 0 node %d save %d" % (p, s))
                for p in range(2 * nodes) for s in range(load_driver.SAVES_PER_CALL)}
    if len(logged) != len(expected) or set(logged) != expected:
        raise Failure("the logs hold %d entries for %d saves" % (len(logged), len(expected)))
    wall = read(os.path.join(shared, "scrawlmk.dat"))[:-2].split(b"\r\n")
    if len(wall) != 13:
        raise Failure("the shared wall is not 13 lines")
    seen = {}
    for line in wall:
        m = re.search(rb"round 0 node (\d+) save (\d)$", line)
        if not m:
            raise Failure("a wall line that nobody saved: %r" % line)
        p, s = int(m.group(1)), int(m.group(2))
        if s <= seen.get(p, -1):
            raise Failure("node %d's lines are out of order on the wall" % p)
        seen[p] = s
    # A node's line on the wall brings its later ones: they came after it.
    for p, s in seen.items():
        if s != load_driver.SAVES_PER_CALL - 1:
            raise Failure("node %d's line %d is on the wall without its later lines" % (p, s))
    for d in doors:
        if not os.path.islink(os.path.join(d, "scrawlmk.dat")) or os.path.lexists(os.path.join(d, "tempfile.dat")):
            raise Failure("a door directory lost its link or kept a temporary file")
    left = sorted(set(os.listdir(shared)) - {"scrawlmk.dat", "scrawlmk.lck"})
    if left:
        raise Failure("left behind: %r" % left)
    return "%d nodes in two directories, %d saves: each logged once, the shared wall in order, links kept" % (
        2 * nodes, len(expected))


def run_cases(cases, base):
    """Runs each (name, function) case, printing PASS or FAIL with what it
    returned or raised; 1 when one failed (base, their directories, is then
    kept), else 0 (base removed)."""
    failed = False
    for name, run in cases:
        try:
            print("PASS %-22s %s" % (name, run()))
        except (Failure, TimeoutError, OSError) as e:
            failed = True
            print("FAIL %-22s %s" % (name, e))
    if failed:
        print("directories kept in %s" % base)
        return 1
    shutil.rmtree(base)
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("src")
    parser.add_argument("--nodes", type=int, default=8)
    a = parser.parse_args()
    binary = os.path.abspath(a.binary)
    if os.geteuid() != 0:
        print("SKIP: needs root to give links another owner")
        return 77
    base = tempfile.mkdtemp(prefix="scrawl-shared-")
    n = [0]

    def fresh():
        n[0] += 1
        d = os.path.join(base, "case%02d" % n[0])
        outside = d + "-outside"
        os.makedirs(outside)
        door_visit.make_door_dir(d, a.src)
        return d, outside

    cases = [
        ("temporary file links", lambda: temp_links(binary, *fresh())),
        ("temporary file race", lambda: temp_race(binary, *fresh())),
        ("stranger's wall link", lambda: strangers_link(binary, *fresh(), "scrawlmk.dat")),
        ("stranger's log link", lambda: strangers_link(binary, *fresh(), "scrawlmk.log")),
        ("stranger's directory", lambda: strangers_directory(binary, *fresh())),
        ("sysop's wall link", lambda: sysops_link(binary, *fresh())),
        ("wall FIFO", lambda: special_file(binary, fresh()[0], "scrawlmk.dat", "FIFO")),
        ("wall /dev/zero", lambda: special_file(binary, fresh()[0], "scrawlmk.dat", "device")),
        ("log FIFO", lambda: special_file(binary, fresh()[0], "scrawlmk.log", "FIFO")),
        ("screen FIFO", lambda: special_file(binary, fresh()[0], "ansi.dat", "FIFO")),
        ("screen /dev/zero", lambda: special_file(binary, fresh()[0], "ansi.dat", "device")),
        ("two directories", lambda: shared_wall(binary, base, a.src, a.nodes)),
    ]
    if run_cases(cases, base):
        return 1
    print("PASS shared ground")
    return 0


if __name__ == "__main__":
    sys.exit(main())
