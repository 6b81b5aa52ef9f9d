#!/usr/bin/python3
"""A telnet caller's negotiation storm against the real door: IAC DO for
options the door does not know, each of which it must refuse with a reply.

    storm_driver.py DOOR_BINARY SOURCE_DIR [--mb N]

Over the door's own telnet listener and over a connection the BBS handed
down (telnet-socket:FD, as DOOR32.SYS sets it up), two callers each:
- one who never reads: the door must stop reading it once its replies pile
  up, so that its memory stays where it is; the caller then reads, types a
  line and saves it (a slow caller is never dropped), and hangs up;
- one who reads all the while: N MiB of negotiation (default 16) go through
  the door, whose memory must not grow with them.
The door's peak resident memory (VmHWM) must stay under 16 MiB in every
run; each run's figures are printed."""
import argparse
import os
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_visit  # noqa: E402

IAC, DO = 255, 253
PEAK_LIMIT_KIB = 16 * 1024
# Options the door does not know, so that each DO gets a WONT.
STORM = b"".join(bytes([IAC, DO, opt]) for opt in range(100, 200)) * 40


class Failure(Exception):
    pass


def peak_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmHWM:\s+(\d+)", f.read()).group(1))


class Caller:
    def __init__(self, binary, d, kind):
        env = dict(os.environ, SCRAWLMARK_HEADLESS="1")
        pass_fds = ()
        if kind == "listener":
            port = door_visit.free_port()
            env["SCRAWLMARK_COM1"] = "telnet:127.0.0.1:%d" % port
        else:
            ours, theirs = socket.socketpair()
            env["SCRAWLMARK_COM1"] = "telnet-socket:%d" % theirs.fileno()
            pass_fds = (theirs.fileno(),)
        self.proc = subprocess.Popen([binary], cwd=d, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, pass_fds=pass_fds)
        if kind == "listener":
            # Loopback buffers grow to megabytes: kept small, the storm the
            # door has yet to take stays small too.
            self.sock = socket.socket()
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1 << 16)
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 16)
            end = time.monotonic() + 10
            while True:
                try:
                    self.sock.connect(("127.0.0.1", port))
                    break
                except OSError:
                    if time.monotonic() > end:
                        raise
                    time.sleep(0.02)
        else:
            theirs.close()
            self.sock = ours
        self.received = bytearray()

    def read_some(self, timeout=0.0):
        got = 0
        while select.select([self.sock], [], [], timeout)[0]:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                break
            self.received += chunk
            got += len(chunk)
            timeout = 0
        return got

    def wait_for(self, marker, timeout=30):
        end = time.monotonic() + timeout
        start = len(self.received)
        while marker not in self.received[max(0, start - len(marker)):]:
            if time.monotonic() > end:
                raise Failure("the door never sent %r" % marker)
            self.read_some(0.05)

    def finish(self):
        try:
            self.sock.close()
        except OSError:
            pass
        end = time.monotonic() + 10
        while self.proc.poll() is None and time.monotonic() < end:
            time.sleep(0.02)
        if self.proc.poll() is None:
            self.proc.kill()
            raise Failure("the door did not end after the hang-up")
        return self.proc.returncode


def never_reads(binary, d, kind):
    c = Caller(binary, d, kind)
    try:
        c.wait_for(door_visit.RIP_QUERY)
        c.sock.sendall(door_visit.NO_RIP)
        c.wait_for(door_visit.WALL_PROMPT)
        c.sock.setblocking(False)
        sent, blocked_since = 0, None
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            try:
                # From where the last send stopped: a command cut in two
                # must be finished, or its rest would arrive as keys.
                sent += c.sock.send(STORM[sent % len(STORM):])
                blocked_since = None
            except BlockingIOError:
                blocked_since = blocked_since or time.monotonic()
                if time.monotonic() - blocked_since > 2:
                    break
                time.sleep(0.01)
        c.sock.setblocking(True)
        if blocked_since is None:
            raise Failure("the door kept reading a caller who takes none of its replies (%d KiB)" % (sent >> 10))
        peak = peak_kib(c.proc.pid)
        # Now the caller reads: the door catches up, and the visit goes on,
        # once the command the storm stopped in is whole.
        while c.read_some(0.5):
            pass
        at = sent % len(STORM)
        c.sock.sendall(STORM[at:at + (-sent) % 3])
        c.read_some(0.5)
        c.sock.sendall(b"y")
        c.wait_for(door_visit.EDIT_LINE)
        c.sock.sendall(b"after the storm\r")
        c.wait_for(door_visit.SAVE_PROMPT)
        c.sock.sendall(b"s")
        at = len(c.received)
        while door_visit.WALL_PROMPT not in c.received[at:]:
            if not c.read_some(5):
                raise Failure("no wall after the save")
        peak = max(peak, peak_kib(c.proc.pid))
        code = c.finish()
        if code != 0:
            raise Failure("exit code %s" % code)
        with open(os.path.join(d, "scrawlmk.dat"), "rb") as f:
            if b"after the storm\r\n" not in f.read():
                raise Failure("the line typed after the storm was not saved")
        return "%d KiB of storm filled the connection, the door stopped reading it; then the visit went on; peak %d KiB" % (
            sent >> 10, peak), peak
    finally:
        if c.proc.poll() is None:
            c.proc.kill()


def reads_along(binary, d, kind, megabytes):
    c = Caller(binary, d, kind)
    try:
        c.wait_for(door_visit.RIP_QUERY)
        c.sock.sendall(door_visit.NO_RIP)
        c.wait_for(door_visit.WALL_PROMPT)
        total = megabytes << 20
        replies = [0]
        stop = threading.Event()

        def reader():
            while not stop.is_set():
                if select.select([c.sock], [], [], 0.1)[0]:
                    chunk = c.sock.recv(1 << 16)
                    if not chunk:
                        return
                    replies[0] += len(chunk)

        t = threading.Thread(target=reader, daemon=True)
        t.start()
        start, sent, peak = time.monotonic(), 0, 0
        while sent < total:
            c.sock.sendall(STORM)
            sent += len(STORM)
            if sent % (4 << 20) < len(STORM):
                peak = max(peak, peak_kib(c.proc.pid))
        while replies[0] < sent * 9 // 10 and time.monotonic() - start < 600:
            time.sleep(0.1)
        seconds = time.monotonic() - start
        peak = max(peak, peak_kib(c.proc.pid))
        stop.set()
        t.join()
        code = c.finish()
        if code != 0:
            raise Failure("exit code %s" % code)
        return "%d MiB of negotiation in %.1f s, %d MiB of replies; peak %d KiB" % (
            sent >> 20, seconds, replies[0] >> 20, peak), peak
    finally:
        if c.proc.poll() is None:
            c.proc.kill()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("src")
    parser.add_argument("--mb", type=int, default=16)
    a = parser.parse_args()
    binary = os.path.abspath(a.binary)
    base = tempfile.mkdtemp(prefix="scrawl-storm-")
    failed = False
    n = 0
    for kind in ("listener", "handed-down socket"):
        for name, run in (("never reads", lambda d: never_reads(binary, d, kind)),
                          ("reads along", lambda d: reads_along(binary, d, kind, a.mb))):
            n += 1
            d = os.path.join(base, "door%d" % n)
            door_visit.make_door_dir(d, a.src)
            try:
                text, peak = run(d)
                if peak >= PEAK_LIMIT_KIB:
                    raise Failure("peak memory %d KiB, over %d KiB" % (peak, PEAK_LIMIT_KIB))
                print("PASS %-18s %-12s %s" % (kind, name, text))
            except (Failure, OSError) as e:
                failed = True
                print("FAIL %-18s %-12s %s" % (kind, name, e))
    if failed:
        print("door directories kept in %s" % base)
        return 1
    shutil.rmtree(base)
    print("PASS negotiation storms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
