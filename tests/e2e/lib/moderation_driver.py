#!/usr/bin/python3
"""The sysop moderates while nodes save: --wall-remove against saves at the
same moment, with live exports in the control file.

    moderation_driver.py DOOR_BINARY SOURCE_DIR [--processes P] [--removals K]

P door processes, each for its own caller in the one door directory, save
the three lines a call allows; before each save all of them wait at the save
prompt and press S together, while K runs of `scrawlmark --wall-remove N`
start at that same moment (N spread over the wall). A reader meanwhile reads
the wall and the exported page over and over. Then:
- every door and every removal ended with exit code 0;
- the log holds every saved line exactly once (a removal takes nothing out
  of the log);
- the wall is 13 whole lines; its lines are saved lines in the order of
  their saves, none of them one a removal reported taking off, and no saved
  line newer than the oldest on the wall is missing unless a removal took
  it: nothing saved is lost;
- every wall and every page the reader saw was whole;
- the exported text and page are those of the final wall (no node and no
  removal left an older wall on the page), and follow one more removal;
  no temporary file is left (the wall's lock file stays)."""
import argparse
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_visit  # noqa: E402
from load_driver import SAVES_PER_CALL, parse_log, visit  # noqa: E402


def remove(binary, door_dir, n, barrier, removed, errors):
    try:
        barrier.wait(60)
    except threading.BrokenBarrierError as e:
        errors.append("removal of line %d: %s" % (n, e))
        return
    run = subprocess.run([binary, "--wall-remove", str(n)], cwd=door_dir, capture_output=True, timeout=60)
    m = re.match(rb"scrawlmark: took line %d off the wall: (.*)\n$" % n, run.stdout)
    if run.returncode != 0 or not m or run.stderr:
        errors.append("removal of line %d: exit %d, %r %r" % (n, run.returncode, run.stdout, run.stderr))
    else:
        removed.append(m.group(1))


def watch(door_dir, stop, errors):
    """Reads the wall and the page until told to stop; each must be whole."""
    seen = 0
    while not stop.is_set():
        with open(os.path.join(door_dir, "scrawlmk.dat"), "rb") as f:
            wall = f.read()
        if not wall.endswith(b"\r\n") or wall.count(b"\r\n") != 13:
            errors.append("the reader saw a wall of %r" % wall)
            return
        try:
            with open(os.path.join(door_dir, "www", "wall.html"), "rb") as f:
                page = f.read()
            if not page.startswith(b"<!DOCTYPE html>") or not page.endswith(b"</html>\n"):
                errors.append("the reader saw half a page")
                return
        except FileNotFoundError:
            pass  # before the first change
        seen += 1
    if seen < 10:
        errors.append("the reader read only %d times" % seen)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("src")
    parser.add_argument("--processes", type=int, default=12)
    parser.add_argument("--removals", type=int, default=4)
    a = parser.parse_args()
    binary = os.path.realpath(a.binary)

    base = tempfile.mkdtemp(prefix="scrawl-moderate-")
    door_dir = os.path.join(base, "door")
    door_visit.make_door_dir(door_dir, a.src, status="OFF",
                             wall_lines=["`7seed line %d" % i for i in range(1, 14)])
    os.remove(os.path.join(door_dir, "DOOR.SYS"))
    os.mkdir(os.path.join(door_dir, "www"))
    with open(os.path.join(door_dir, "Scrawlmk.ctl"), "ab") as f:
        f.write(door_visit.crlf(["EXPORT html www/wall.html", "EXPORT text " + os.path.join(door_dir, "wall.txt")]))
    nodes = []
    for p in range(a.processes):
        d = os.path.join(base, "node%02d" % p)
        door_visit.make_door_dir(d, a.src, "NODE%02d" % p, "CALLER")
        nodes.append(d)
    files_before = sorted(os.listdir(door_dir))

    errors, removed = [], []
    stop = threading.Event()
    reader = threading.Thread(target=watch, args=(door_dir, stop, errors))
    reader.start()
    barriers = [threading.Barrier(a.processes + a.removals) for _ in range(SAVES_PER_CALL)]
    def abort_all():
        for b in barriers:
            b.abort()

    threads = [threading.Thread(target=visit, args=(binary, door_dir, nodes[p], p, b"node %d" % p,
                                                    lambda s: barriers[s].wait(60), abort_all, errors))
               for p in range(a.processes)]
    for s in range(SAVES_PER_CALL):
        threads += [threading.Thread(target=remove, args=(binary, door_dir, 1 + (s * a.removals + k) * 5 % 13,
                                                          barriers[s], removed, errors))
                    for k in range(a.removals)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    stop.set()
    reader.join()

    try:
        if errors:
            raise AssertionError("\n".join(errors))
        with open(os.path.join(door_dir, "scrawlmk.log"), "rb") as f:
            entries = parse_log(f.read())
        expected = {b"node %d save %d" % (p, s) for p in range(a.processes) for s in range(SAVES_PER_CALL)}
        typed = [t for _, t in entries]
        if len(typed) != len(expected) or set(typed) != expected:
            raise AssertionError("log: %d entries for %d saves" % (len(typed), len(expected)))
        with open(os.path.join(door_dir, "scrawlmk.dat"), "rb") as f:
            wall = f.read()
        lines = wall[:-2].split(b"\r\n")
        if len(lines) != 13:
            raise AssertionError("wall is not 13 whole lines")
        text_of = lambda line: re.sub(rb"^.*`[1-9!@#$%0]", b"", line)  # noqa: E731
        order = {t: i for i, t in enumerate(typed)}
        on_wall = [text_of(l) for l in lines if l and not l.startswith(b"`7seed")]
        removed_texts = {text_of(r) for r in removed}
        if any(t not in order for t in on_wall):
            raise AssertionError("a wall line is no saved line: %r" % on_wall)
        positions = [order[t] for t in on_wall]
        if positions != sorted(positions):
            raise AssertionError("the wall's lines are out of save order: %r" % on_wall)
        if set(on_wall) & removed_texts:
            raise AssertionError("a line reported removed is on the wall")
        oldest = min(positions) if positions else len(typed)
        lost = [t for t in typed[oldest:] if t not in on_wall and t not in removed_texts]
        if lost:
            raise AssertionError("saved lines lost: %r" % lost)
        removal_count = len(removed)
        if removal_count != SAVES_PER_CALL * a.removals:
            raise AssertionError("%d removals reported" % removal_count)
        final = subprocess.run([binary, "--export-wall", "text"], cwd=door_dir, capture_output=True, check=True)
        with open(os.path.join(door_dir, "wall.txt"), "rb") as f:
            if f.read() != final.stdout:
                raise AssertionError("the exported text is not the final wall")
        with open(os.path.join(door_dir, "www", "wall.html"), "rb") as f:
            page = f.read()
        shown = html.unescape(re.sub(r"<[^>]*>", "", page.decode()))
        for line in final.stdout.decode().split("\n")[:13]:
            if line not in shown:
                raise AssertionError("the page lacks the final wall's line %r" % line)
        # One more removal on its own: the exports follow it too.
        subprocess.run([binary, "--wall-remove", "13"], cwd=door_dir, capture_output=True, check=True)
        after = subprocess.run([binary, "--export-wall", "text"], cwd=door_dir, capture_output=True, check=True)
        with open(os.path.join(door_dir, "wall.txt"), "rb") as f:
            if f.read() != after.stdout or after.stdout == final.stdout or not after.stdout.startswith(b"\n"):
                raise AssertionError("the export did not follow the last removal")
        # The wall's lock file stays, as after any save.
        files_after = sorted(f for f in os.listdir(door_dir) if f != "scrawlmk.lck")
        if files_after != sorted(files_before + ["wall.txt"]) or os.listdir(os.path.join(door_dir, "www")) != [
                "wall.html"]:
            raise AssertionError("left behind: %r %r" % (files_after, os.listdir(os.path.join(door_dir, "www"))))
    except AssertionError as e:
        print("FAIL: %s\ndoor directory kept in %s" % (e, door_dir))
        return 1
    print("%d nodes saved %d lines while %d removals ran; the log has each once, the wall lost none, "
          "%d lines now on it, the exports show the final wall" %
          (a.processes, len(typed), removal_count, len(on_wall)))
    shutil.rmtree(base)
    print("PASS moderation")
    return 0


if __name__ == "__main__":
    sys.exit(main())
