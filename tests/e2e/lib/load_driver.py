#!/usr/bin/python3
"""Many nodes saving at once in one door directory.

    load_driver.py DOOR_BINARY SOURCE_DIR [--processes P] [--rounds R]

Each round starts P door processes together, each for its own caller (its
own DOOR.SYS, reached with /P), in the one door directory. Every visit
saves the three lines a call allows; before each of them all P callers wait
at the save prompt and then press S at the same moment. After the rounds:
- every door ended with exit code 0;
- the log holds every saved line exactly once, each in a whole entry under
  its caller's name, and each caller's lines in the order it saved them;
- the wall is the 13 newest saved lines in the order of their saves (the
  log's order: the log entry and the wall are written under one lock);
- nothing is left behind (no tempfile.dat, no other new file but the
  wall's lock file, which stays)."""
import argparse
import os
import re
import shutil
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_visit  # noqa: E402
from door_visit import Door  # noqa: E402

SAVES_PER_CALL = 3


def caller_name(p):
    return "NODE%02d" % p, "CALLER"


def visit(binary, door_dir, node_dir, p, label, before_save, abort, errors):
    """One caller on node p + 1, saving SAVES_PER_CALL lines "LABEL save S";
    each S is pressed once before_save(s) returns, and a failure calls
    abort() so that the other visits do not wait for this one."""
    door = Door(binary, door_dir, args=["/P" + node_dir + "/", "/N%d" % (p + 1)])
    try:
        at = door.reach_wall()
        for s in range(SAVES_PER_CALL):
            at = door.type_line(b"%s save %d" % (label, s), at)
            before_save(s)
            door.send(b"s")
            if s + 1 < SAVES_PER_CALL:
                at = door.wait_for(door_visit.WALL_PROMPT, at, timeout=60)
        at = door.wait_for(door_visit.CLOSING, at, timeout=60)
        door.send(b"x")
        door.wait_for(door_visit.RETURNING, at)
        door.send(b"x")
        status, _ = door.finish(30)
        if status != 0:
            errors.append("%s ended with %s: %r" % (label.decode(), status, door.stderr))
    except (TimeoutError, threading.BrokenBarrierError) as e:
        abort()
        errors.append("%s: %s" % (label.decode(), e))
    finally:
        door.kill()
        door.finish(5)


def parse_log(data):
    if not data.endswith(b"\r\n"):
        raise AssertionError("log does not end with a whole line")
    lines = data[:-2].split(b"\r\n")
    if len(lines) % 3:
        raise AssertionError("log is not whole entries of three lines")
    entries = []
    for i in range(0, len(lines), 3):
        name, typed, empty = lines[i:i + 3]
        if empty != b"" or len(name) != 26 or not name.endswith(b" "):
            raise AssertionError("broken log entry at line %d: %r" % (i + 1, lines[i:i + 3]))
        entries.append((name.rstrip(b" "), typed))
    return entries


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("src")
    parser.add_argument("--processes", type=int, default=32)
    parser.add_argument("--rounds", type=int, default=3)
    a = parser.parse_args()

    base = tempfile.mkdtemp(prefix="scrawl-load-")
    door_dir = os.path.join(base, "door")
    door_visit.make_door_dir(door_dir, a.src, status="OFF")
    os.remove(os.path.join(door_dir, "DOOR.SYS"))
    nodes = []
    for p in range(a.processes):
        d = os.path.join(base, "node%02d" % p)
        first, last = caller_name(p)
        door_visit.make_door_dir(d, a.src, first, last)
        nodes.append(d)
    files_before = sorted(os.listdir(door_dir))

    errors = []
    for r in range(a.rounds):
        barrier = threading.Barrier(a.processes)
        threads = [threading.Thread(target=visit,
                                    args=(a.binary, door_dir, nodes[p], p, b"round %d node %d" % (r, p),
                                          lambda s: barrier.wait(60), barrier.abort, errors))
                   for p in range(a.processes)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        if errors:
            break

    try:
        if errors:
            raise AssertionError("\n".join(errors))
        with open(os.path.join(door_dir, "scrawlmk.log"), "rb") as f:
            entries = parse_log(f.read())
        expected = {(("%s %s" % caller_name(p)).encode(), b"round %d node %d save %d" % (r, p, s))
                    for r in range(a.rounds) for p in range(a.processes) for s in range(SAVES_PER_CALL)}
        if len(entries) != len(expected) or set(entries) != expected:
            missing = expected - set(entries)
            raise AssertionError("log: %d entries for %d saves; missing %d, e.g. %r" %
                                 (len(entries), len(expected), len(missing), sorted(missing)[:3]))
        order = {}
        for name, typed in entries:
            r, p, s = map(int, re.match(rb"round (\d+) node (\d+) save (\d+)$", typed).groups())
            if order.get((r, p), -1) != s - 1:
                raise AssertionError("node %d's saves of round %d are out of order in the log" % (p, r))
            order[(r, p)] = s
        with open(os.path.join(door_dir, "scrawlmk.dat"), "rb") as f:
            wall = f.read()
        wall_lines = wall[:-2].split(b"\r\n") if wall.endswith(b"\r\n") else []
        if len(wall_lines) != 13:
            raise AssertionError("wall is not 13 whole lines")
        for line, (name, typed) in zip(wall_lines, entries[-13:]):
            first, last = name.split(b" ")
            if not door_visit.saved_wall_line(first, last, typed).match(line):
                raise AssertionError("wall line %r is not the saved line %r" % (line, typed))
        files_after = sorted(f for f in os.listdir(door_dir) if f != "scrawlmk.lck")
        if files_after != files_before:
            raise AssertionError("left behind: %r" % sorted(set(files_after) - set(files_before)))
    except AssertionError as e:
        print("FAIL: %s\ndoor directory kept in %s" % (e, door_dir))
        return 1
    print("%d rounds of %d processes: %d saves, %d log entries, each once; the wall is the 13 newest" %
          (a.rounds, a.processes, len(expected), len(entries)))
    shutil.rmtree(base)
    print("PASS load")
    return 0


if __name__ == "__main__":
    sys.exit(main())
