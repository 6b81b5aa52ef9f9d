#!/usr/bin/python3
"""Crash safety of the wall: real door processes save a line and are killed
with SIGKILL at moments spread over the whole save; after every kill the
files must be whole.

    crash_driver.py DOOR_BINARY SOURCE_DIR [--runs N] [--jobs J]

Each job has its own door directory and does its share of the runs one
after the other, each run starting from what the run before left. A run is
a visit over stdio: the wall, Y, a line of its own, Enter, S. The door
echoes the S, waits 444 ms, saves (log entry and fsync, the wall read, the
new wall written to tempfile.dat and fsynced, renamed over scrawlmk.dat)
and then shows the wall again; a byte after the echo proves that the save
is complete. A few visits without a kill measure how long after the S key
the save ends; the kills are then spread evenly from just before the save
begins to just after it ends, with a little jitter.

After each kill:
- scrawlmk.dat is 13 whole lines: the wall as it was, or the wall with the
  oldest line gone and this run's line at the bottom (nothing in between);
- scrawlmk.log is whole entries: as it was, or with this run's entry added;
- a wall that has the line has its log entry;
- a save the caller saw complete is on the wall (no saved line is lost).
A tempfile.dat left by a kill is allowed; the next save must not mind it.

A save takes a few milliseconds, and some of its windows (between creating
a file and writing it) last microseconds, which a kill by the clock hits
only by luck. So, where strace is installed, the save is also killed at
each of its system calls in turn: one visit under strace lists the calls a
save makes (opening, locking and syncing the log, reading the wall,
creating, writing, syncing and renaming the new one), and then one visit
per call runs under strace with a SIGKILL injected on entry to that call.

At the end one visit runs to its normal end and must save and exit 0."""
import argparse
import os
import random
import re
import shutil
import signal
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_visit  # noqa: E402
from door_visit import Door  # noqa: E402

FIRST, LAST = "JOHN", "SMITH"
SAVE_DELAY = 0.444


def read(path):
    with open(path, "rb") as f:
        return f.read()


def wall_lines(data):
    """The lines of a wall file, or None when it is not 13 whole lines."""
    if not data.endswith(b"\r\n"):
        return None
    lines = data[:-2].split(b"\r\n")
    return lines if len(lines) == 13 else None


def log_entry(text):
    name = (FIRST + " " + LAST).ljust(25) + " "
    return name.encode() + b"\r\n" + text + b"\r\n\r\n"


def wall_line_re(text):
    return door_visit.saved_wall_line(FIRST, LAST, text)


class Failure(Exception):
    pass


def visit_to_save(door, text):
    """Drives a visit to the S key; returns where the echo will be and when
    the key went out."""
    at = door.reach_wall()
    at = door.type_line(text, at)
    sent = time.monotonic()
    door.send(b"s")
    return at, sent


def visit_until_saved(door, text):
    """Drives a visit to the S and returns the index of the echoed S."""
    at, _ = visit_to_save(door, text)
    return door.wait_for(b"S", at) - 1


def one_run(binary, workdir, text, kill_after, stats, prefix=(), prefix_kills=False):
    """One visit; kill_after is seconds after the S key, or None for a visit
    that is not killed by the clock (prefix_kills: the program it runs
    under kills it). Returns how long after the key the save completed (None when it
    did not)."""
    before_wall = read(os.path.join(workdir, "scrawlmk.dat"))
    before_log = read(os.path.join(workdir, "scrawlmk.log"))
    old = wall_lines(before_wall)
    if old is None:
        raise Failure("wall not whole before the run")
    door = Door(binary, workdir, prefix=prefix)
    try:
        at, sent = visit_to_save(door, text)
        if kill_after is not None:
            delay = sent + kill_after - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            door.kill()
        elif prefix_kills:
            # The injected kill comes at the latest when the next screen
            # opens the wall, before it shows anything.
            try:
                door.wait_for(door_visit.WALL_PROMPT, at)
                raise Failure("the door under %s was not killed during its save" % " ".join(prefix))
            except TimeoutError:
                pass
        else:
            door.wait_for(door_visit.WALL_PROMPT, at)
    finally:
        door.kill()
        door.finish()
    # The echo comes before the save, everything after it only once the
    # save is done.
    complete_at = None
    echo = door.out.find(b"S", at)
    if echo >= 0 and door.size() > echo + 1:
        complete_at = door.arrival(echo + 1) - sent

    wall = read(os.path.join(workdir, "scrawlmk.dat"))
    log = read(os.path.join(workdir, "scrawlmk.log"))
    new = wall_lines(wall)
    if new is None:
        raise Failure("wall is not 13 whole lines after the kill: %r" % wall)
    saved = new[:12] == old[1:] and wall_line_re(text).match(new[12]) is not None
    if new != old and not saved:
        raise Failure("wall is neither the old one nor the old one plus the line:\n%r\n%r" % (old, new))
    if log not in (before_log, before_log + log_entry(text)):
        raise Failure("log is not whole entries: %r" % log[len(before_log):])
    logged = log != before_log
    if saved and not logged:
        raise Failure("the wall has the line but the log has no entry for it")
    if complete_at is not None and not saved:
        raise Failure("the caller saw the save complete, but the line is not on the wall")
    with stats["lock"]:
        key = "saved" if saved else ("logged only" if logged else "unchanged")
        stats[key] += 1
        if os.path.exists(os.path.join(workdir, "tempfile.dat")):
            stats["temp left"] += 1
    return complete_at


TRACED = ("openat,openat2,newfstatat,fstat,lseek,pread64,ftruncate,flock,fsync,unlink,unlinkat,fchmod,rename,"
          "renameat,renameat2")
TRACE_LINE = re.compile(r"^\d+\s+(\w+)\(")


def save_syscalls(binary, workdir, text):
    """The system calls of one save, each as its name and its number among
    the calls of that name since the door started: from the first look at
    the log after the wall was first shown to the opening of the wall for
    the screen after the save (the second time the wall is opened for
    reading from there: the save itself reads it once)."""
    trace = workdir + ".trace"
    prefix = ["strace", "-f", "-qq", "-o", trace, "-e", "trace=" + TRACED]
    stats = {"lock": threading.Lock(), "saved": 0, "logged only": 0, "unchanged": 0, "temp left": 0}
    if one_run(binary, workdir, text, None, stats, prefix) is None:
        raise Failure("a traced visit did not complete its save")
    counts, calls = {}, []
    with open(trace) as f:
        for line in f:
            m = TRACE_LINE.match(line)
            if m:
                name = m.group(1)
                counts[name] = counts.get(name, 0) + 1
                calls.append((name, counts[name], line))
    os.remove(trace)
    # The visit's start looks the wall's files over (without opening them)
    # before the wall is first shown: the save begins after that showing.
    shown = next(i for i, c in enumerate(calls)
                 if c[0] in ("openat", "openat2") and "scrawlmk.dat" in c[2] and "O_RDONLY" in c[2])
    start = next(i for i in range(shown, len(calls)) if "scrawlmk.log" in calls[i][2])
    reads = [i for i in range(start, len(calls))
             if calls[i][0] in ("openat", "openat2") and "scrawlmk.dat" in calls[i][2] and "O_RDONLY" in calls[i][2]]
    if len(reads) < 2:
        raise Failure("the traced save does not read the wall and show it again")
    return [(name, n) for name, n, _ in calls[start:reads[1] + 1]]


def final_visit(binary, workdir):
    """A visit that saves and runs to its end, after all the kills."""
    door = Door(binary, workdir)
    text = b"after the crashes"
    echo = visit_until_saved(door, text)
    at = door.wait_for(door_visit.WALL_PROMPT, echo)
    door.send(b"n")
    door.wait_for(door_visit.RETURNING, at)
    door.send(b"x")
    status, _ = door.finish()
    if status != 0:
        raise Failure("final visit ended with %s: %r" % (status, door.stderr))
    wall = wall_lines(read(os.path.join(workdir, "scrawlmk.dat")))
    if wall is None or not wall_line_re(text).match(wall[12]):
        raise Failure("final visit's line is not at the bottom of the wall")
    if os.path.exists(os.path.join(workdir, "tempfile.dat")):
        raise Failure("a whole save left tempfile.dat behind")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("src")
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--seed", type=int, default=None)
    a = parser.parse_args()
    rng = random.Random(a.seed)

    base = tempfile.mkdtemp(prefix="scrawl-crash-")
    dirs = []
    for j in range(a.jobs):
        d = os.path.join(base, "node%d" % j)
        door_visit.make_door_dir(d, a.src, FIRST, LAST)
        dirs.append(d)

    # How long after the echo a save completes, from visits not killed.
    stats = {"lock": threading.Lock(), "saved": 0, "logged only": 0, "unchanged": 0, "temp left": 0}
    spans = []
    for i in range(3):
        span = one_run(a.binary, dirs[0], b"calibration %d" % i, None, stats)
        if span is None:
            raise Failure("a visit that was not killed did not complete its save")
        spans.append(span)
    lo = SAVE_DELAY - 0.004
    hi = max(spans) + 0.004
    print("saves complete %.1f-%.1f ms after the S key; kills from %.1f to %.1f ms after it" %
          (min(spans) * 1000, max(spans) * 1000, lo * 1000, hi * 1000))

    moments = [lo + (hi - lo) * (i + rng.random()) / a.runs for i in range(a.runs)]
    rng.shuffle(moments)
    errors = []

    def in_jobs(work):
        threads = [threading.Thread(target=work, args=(j,)) for j in range(a.jobs)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()

    def timed(j):
        try:
            for n in range(j, a.runs, a.jobs):
                one_run(a.binary, dirs[j], b"crash run %d" % n, moments[n], stats)
        except (Failure, TimeoutError) as e:
            errors.append("job %d: %s" % (j, e))

    in_jobs(timed)
    print("%d runs killed by the clock: %d saved, %d with the log entry only, %d unchanged; "
          "%d left a tempfile.dat" % (a.runs, stats["saved"] - 3, stats["logged only"], stats["unchanged"],
                                      stats["temp left"]))

    if shutil.which("strace") and not errors:
        # The numbers count from the door's start, so every visit must start
        # as the listing did, from the same files (a tempfile.dat left by a
        # kill changes the calls a save makes): each starts from a fresh
        # copy of one template directory.
        template = os.path.join(base, "template")
        shutil.copytree(dirs[0], template)
        listing = os.path.join(base, "listing")
        shutil.copytree(template, listing)
        points = save_syscalls(a.binary, listing, b"traced visit")
        pstats = {"lock": threading.Lock(), "saved": 0, "logged only": 0, "unchanged": 0, "temp left": 0}

        def traced(j):
            try:
                for n in range(j, len(points), a.jobs):
                    name, number = points[n]
                    d = os.path.join(base, "point%d" % n)
                    shutil.copytree(template, d)
                    inject = "inject=%s:signal=KILL:when=%d" % (name, number)
                    one_run(a.binary, d, b"traced visit", None, pstats,
                            ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + name, "-e", inject], True)
                    shutil.rmtree(d)
            except (Failure, TimeoutError) as e:
                errors.append("syscall kill %s: %s" % (points[n], e))

        in_jobs(traced)
        print("%d runs killed on entry to each system call of a save: %d saved, %d with the log entry only, "
              "%d unchanged; %d left a tempfile.dat" % (len(points), pstats["saved"], pstats["logged only"],
                                                         pstats["unchanged"], pstats["temp left"]))
    elif not errors:
        print("strace is not installed: no kills at each system call")

    def finals(j):
        try:
            final_visit(a.binary, dirs[j])
        except (Failure, TimeoutError) as e:
            errors.append("job %d: %s" % (j, e))

    in_jobs(finals)
    if errors:
        print("FAIL\n" + "\n".join(errors))
        print("door directories kept in " + base)
        return 1
    shutil.rmtree(base)
    print("PASS crash safety")
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
