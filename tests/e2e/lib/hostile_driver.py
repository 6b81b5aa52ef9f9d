#!/usr/bin/python3
"""Hostile callers against the real door.

    hostile_driver.py DOOR_BINARY SOURCE_DIR [--flood-kb N]

Each scenario is one visit in a fresh door directory:
- flood: over stdio, N KiB of every byte but CR and backspace, sent as fast
  as the pipe takes them while the door reads one key at a time (at the
  line's pace: the port is locked at 115200 bit/s, the fastest); then Enter
  and Save. The door goes on, the saved line is what the line
  editor keeps of the start of the flood (control and 8-bit bytes as ".",
  NUL, Ctrl-A and Ctrl-N passed over), and the door's peak memory stays
  within a few megabytes of a quiet visit's.
- telnet: a telnet client mixes escape sequences, NUL, 8-bit bytes, IAC
  commands and a subnegotiation into the line it saves; the wall gets the
  line with every command gone and every control byte as ".".
- a compressing client: a telnet client that starts a compressed stream
  (IAC SB COMPRESS2 IAC SE) and sends a zlib bomb; the door keeps working
  or ends with exit code 0, within bounded memory.
- hang-ups in the middle of an escape sequence and of a subnegotiation,
  over stdio and telnet: exit code 0, wall and log as they were.
Every visit that saves must leave a wall whose lines hold no byte below 32
(other than the colour codes' grave accents, which are printable)."""
import argparse
import os
import random
import re
import shutil
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_visit  # noqa: E402
from door_visit import Door  # noqa: E402

IAC, SB, SE, NOP, WILL, DO = 255, 250, 240, 241, 251, 253
WALL_LINE = re.compile(rb"`%JOHN S\. : {6}`[1-9!@#$%0](.*)$")


class Failure(Exception):
    pass


def edited_line(sent):
    """What the door's line editor keeps of bytes without CR or backspace."""
    line = bytearray()
    for b in sent:
        if b in (0, 1, 14):
            continue
        if len(line) < 255:
            line.append(b if b == 9 or 32 <= b <= 126 else ord("."))
    return bytes(line)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def saved_text(workdir):
    lines = read(os.path.join(workdir, "scrawlmk.dat"))[:-2].split(b"\r\n")
    if len(lines) != 13:
        raise Failure("wall is not 13 lines")
    for line in lines:
        if any(b < 32 and b != 9 for b in line):
            raise Failure("a wall line holds a control byte: %r" % line)
    m = WALL_LINE.match(lines[-1])
    if not m:
        raise Failure("no saved line at the bottom of the wall: %r" % lines[-1])
    return m.group(1)


def leave(door, at):
    """From the wall prompt (after at): N, then a key at the exit screen."""
    at = door.wait_for(door_visit.WALL_PROMPT, at, timeout=60)
    door.send(b"n")
    door.wait_for(door_visit.RETURNING, at)
    door.send(b"x")
    status, rusage = door.finish(30)
    if status != 0:
        raise Failure("the door ended with %s: %r" % (status, door.stderr))
    return rusage.ru_maxrss


def save_and_leave(door, at):
    at = door.wait_for(door_visit.SAVE_PROMPT, at, timeout=120)
    door.send(b"s")
    return leave(door, at)


def quiet_visit(binary, workdir, telnet=False):
    door = Door(binary, workdir, telnet_port=door_visit.free_port() if telnet else None)
    at = door.reach_wall()
    at = door.type_line(b"a quiet line", at)
    door.send(b"s")
    rss = leave(door, at)
    if saved_text(workdir) != b"a quiet line":
        raise Failure("a quiet visit did not save its line")
    return rss


def flood(binary, workdir, kilobytes, baseline):
    rng = random.Random(1)
    chunk = bytes(b for b in rng.randbytes(16 << 10) if b not in (8, 13))
    # The serial chip takes a character per character time of its rate, as
    # a real one does; the fastest rate makes the flood go quickest.
    with open(os.path.join(workdir, "Scrawlmk.ctl"), "ab") as f:
        f.write(b"LOCKBAUD 115200\r\n")
    door = Door(binary, workdir)
    at = door.reach_wall()
    door.send(b"y")
    at = door.wait_for(door_visit.EDIT_LINE, at)
    start = time.monotonic()
    sent = 0
    while sent < kilobytes << 10:
        if not door.send(chunk):
            raise Failure("the door stopped reading during the flood")
        sent += len(chunk)
    # What the door still holds (the pipe, its read-ahead and ring) is
    # taken and echoed; then the line is ended.
    last, quiet_since = door.size(), time.monotonic()
    while time.monotonic() - quiet_since < 0.5:
        time.sleep(0.05)
        if door.size() != last:
            last, quiet_since = door.size(), time.monotonic()
    seconds = time.monotonic() - start
    door.send(b"\r")
    rss = save_and_leave(door, at)
    # A typed line with ";" in it is a stack of commands: the first is used.
    expected = edited_line(chunk).split(b";")[0][:64]
    got = saved_text(workdir)
    if got != expected:
        raise Failure("flood: saved %r, expected %r" % (got, expected))
    if rss > baseline + 8 * 1024:
        raise Failure("flood: peak memory %d KiB against %d KiB for a quiet visit" % (rss, baseline))
    print("flood: %d KiB in %.1f s, %d KiB echoed back; peak memory %d KiB (a quiet visit: %d KiB)" %
          (sent >> 10, seconds, door.size() >> 10, rss, baseline))


def telnet_commands(binary, workdir):
    door = Door(binary, workdir, telnet_port=door_visit.free_port())
    at = door.reach_wall()
    door.send(b"y")
    at = door.wait_for(door_visit.EDIT_LINE, at)
    line = (bytes([IAC, DO, 1, IAC, WILL, 24]) + b"A\x1b[2J" + bytes([IAC, NOP]) + b"B\x00C" +
            bytes([IAC, IAC]) + b"\x9bD" + bytes([IAC, SB, 24, 0]) + b"vt100" + bytes([IAC, SE]) +
            b"\x07E\x1b]0 x\x1b\\F\xe9\x7f" + b"\r\n")
    door.send(line)
    save_and_leave(door, at)
    got = saved_text(workdir)
    # The closing DEL is Backspace: it takes back the dot the 8-bit byte gave.
    if got != b"A.[2JBC..D.E.]0 x.\\F":
        raise Failure("telnet: saved %r" % got)
    print("telnet: commands stripped, control bytes saved as dots: %r" % got)


def compressing_client(binary, workdir, baseline):
    door = Door(binary, workdir, telnet_port=door_visit.free_port())
    at = door.reach_wall()
    door.send(b"y")
    door.wait_for(door_visit.EDIT_LINE, at)
    bomb = zlib.compress(b"z" * (256 << 20), 9)
    door.send(bytes([IAC, SB, 86, IAC, SE]) + bomb)
    # The door may take the stream, or treat the client as gone; either way
    # it must not grow without bound. Give it a few seconds, then hang up.
    time.sleep(3)
    door.hang_up()
    status, rusage = door.finish(60)
    if status != 0:
        raise Failure("compressing client: the door ended with %s: %r" % (status, door.stderr))
    if rusage.ru_maxrss > baseline + 16 * 1024:
        raise Failure("compressing client: peak memory %d KiB" % rusage.ru_maxrss)
    print("compressing client (%d KiB inflating to 256 MiB): exit 0, peak memory %d KiB" %
          (len(bomb) >> 10, rusage.ru_maxrss))


def hang_up_inside(binary, workdir, telnet, partial):
    before = read(os.path.join(workdir, "scrawlmk.dat")), read(os.path.join(workdir, "scrawlmk.log"))
    door = Door(binary, workdir, telnet_port=door_visit.free_port() if telnet else None)
    at = door.reach_wall()
    door.send(b"y")
    door.wait_for(door_visit.EDIT_LINE, at)
    door.send(partial)
    time.sleep(0.2)
    door.hang_up()
    status, _ = door.finish(30)
    if status != 0:
        raise Failure("hang-up %r: exit %s: %r" % (partial, status, door.stderr))
    after = read(os.path.join(workdir, "scrawlmk.dat")), read(os.path.join(workdir, "scrawlmk.log"))
    if after != before:
        raise Failure("hang-up %r changed the wall or the log" % partial)
    print("hang-up over %s inside %r: exit 0, files unchanged" % ("telnet" if telnet else "stdio", partial))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("src")
    parser.add_argument("--flood-kb", type=int, default=256)
    a = parser.parse_args()
    base = tempfile.mkdtemp(prefix="scrawl-hostile-")
    n = [0]

    def fresh():
        n[0] += 1
        d = os.path.join(base, "door%d" % n[0])
        door_visit.make_door_dir(d, a.src)
        return d

    try:
        baseline = quiet_visit(a.binary, fresh())
        telnet_baseline = quiet_visit(a.binary, fresh(), telnet=True)
        print("a quiet visit: peak memory %d KiB over stdio, %d KiB over telnet" % (baseline, telnet_baseline))
        flood(a.binary, fresh(), a.flood_kb, baseline)
        telnet_commands(a.binary, fresh())
        compressing_client(a.binary, fresh(), telnet_baseline)
        hang_up_inside(a.binary, fresh(), False, b"half a line \x1b[1;3")
        hang_up_inside(a.binary, fresh(), True, b"half a line \x1b[1;3")
        hang_up_inside(a.binary, fresh(), True, b"half" + bytes([IAC, SB, 24, 0]) + b"xte")
    except (Failure, TimeoutError) as e:
        print("FAIL: %s\ndoor directories kept in %s" % (e, base))
        return 1
    shutil.rmtree(base)
    print("PASS hostile callers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
