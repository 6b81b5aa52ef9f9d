#!/usr/bin/python3
"""Every wait of the door ends: the real door is pinned in each of its waits
and then released by one thing at a time.

    waits_driver.py DOOR_BINARY SOURCE_DIR [--only NAME]

Each case of the table is one run in a fresh door directory:
- the send: the caller reads the RIP query and then stops reading while
  the wall screen (a screen file of 2 MiB) is sent, so that the door waits
  for room on the line; over stdio, an inherited socket and telnet, with
  the built-in serial driver and the FOSSIL;
- the local log-on's name prompt (BBSTYPE LOCAL) at the sysop's terminal,
  and without one;
- a port with no UART behind it (PORT1 $3F8 4 reads as address 0), one
  whose interrupt never comes (IRQ 2), and a drop file naming COM-1:;
- the lock of a save, held by a process that is stopped (SIGSTOP);
- a headless door asleep at the wall's question, with nothing to do.
What ends it: the caller's hang-up, SIGTERM, SIGHUP, the sysop's F10 (the
door's controlling terminal is a pty that this driver holds), the closed
sysop's terminal, the caller's time running out (one minute).

Each run must end within 2 s of what ended it (the time limit: of the end
of the caller's minute; the sleeping door within 1 s of its time limit and
its inactivity limit, 0.5 s of a hang-up or a signal) with exit code 0,
and leave the wall and the log
as they were. A lock held for 30 s ends the save with run-time error 33
naming the log, nothing changed. The time each case took is printed."""
import fcntl
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_visit  # noqa: E402

LIMIT_S = 2.0
F10 = b"\x1b[21~"
RIP_QUERY = door_visit.RIP_QUERY


class Failure(Exception):
    pass


def big_screen_file(path):
    """Section 1 of 2 MiB: the wall screen alone outgrows every buffer on
    the way to a caller who does not read."""
    with open(os.path.join(path, "ansi.dat"), "wb") as f:
        line = b"1" + b"x" * 78 + b"\r\n"
        for _ in range((2 << 20) // len(line)):
            f.write(line)
        f.write(b"2edit\r\n3closing\r\n")


def control_file(path, *extra):
    with open(os.path.join(path, "Scrawlmk.ctl"), "wb") as f:
        f.write(door_visit.crlf(list(extra)))


class Run:
    """One door process: its caller's line, its sysop's terminal (a pty that
    is its controlling terminal, read away all the time), its exit."""

    def __init__(self, binary, cwd, line="stdio", sysop=False, env=None):
        self.line = line
        full_env = dict(os.environ, SCRAWLMARK_COM1="stdio", TERM="xterm")
        full_env.pop("SCRAWLMARK_HEADLESS", None)
        if not sysop:
            full_env["SCRAWLMARK_HEADLESS"] = "1"
        full_env.update(env or {})
        pass_fds = ()
        self.sock = None
        stdin = stdout = subprocess.DEVNULL
        if line == "stdio":
            stdin = stdout = subprocess.PIPE
        elif line == "socket":
            ours, theirs = socket.socketpair()
            theirs.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4096)
            ours.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            full_env["SCRAWLMARK_COM1"] = "socket:%d" % theirs.fileno()
            pass_fds = (theirs.fileno(),)
            self.sock = ours
        elif line == "telnet":
            self.port = door_visit.free_port()
            full_env["SCRAWLMARK_COM1"] = "telnet:127.0.0.1:%d" % self.port
        self.master = None
        slave = None
        if sysop:
            self.master, slave = os.openpty()
            fcntl.ioctl(slave, termios.TIOCSWINSZ, b"\x19\x00\x50\x00\x00\x00\x00\x00")

        def child():
            os.setsid()
            if slave is not None:
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        self.started = time.monotonic()
        prefix = os.environ.get("SCRAWLMARK_WAITS_PREFIX", "").split()
        self.proc = subprocess.Popen(prefix + [binary], cwd=cwd, env=full_env, stdin=stdin, stdout=stdout,
                                     stderr=subprocess.PIPE, pass_fds=pass_fds + ((slave,) if slave else ()),
                                     preexec_fn=child)
        if slave is not None:
            os.close(slave)
            self.screen = bytearray()
            threading.Thread(target=self._read_screen, daemon=True).start()
        if line == "socket":
            theirs.close()
        if line == "telnet":
            self.sock = socket.socket()
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            end = time.monotonic() + 10
            while True:
                try:
                    self.sock.connect(("127.0.0.1", self.port))
                    break
                except OSError:
                    if time.monotonic() > end:
                        raise
                    time.sleep(0.02)
        self.ended = None
        self.status = None
        self.rusage = None

    def _read_screen(self):
        # With a timeout: a read that blocks would hold the pty open after
        # close_terminal().
        while self.master is not None:
            try:
                if not select.select([self.master], [], [], 0.05)[0]:
                    continue
                chunk = os.read(self.master, 65536)
            except (OSError, TypeError, ValueError):
                return
            if not chunk:
                return
            self.screen += chunk

    def fds(self):
        if self.sock is not None:
            return self.sock.fileno(), self.sock.fileno()
        return self.proc.stdout.fileno(), self.proc.stdin.fileno()

    def read_until(self, marker, timeout=20):
        rfd, _ = self.fds()
        got = bytearray()
        end = time.monotonic() + timeout
        while marker not in got:
            left = end - time.monotonic()
            if left <= 0 or not select.select([rfd], [], [], left)[0]:
                raise Failure("the door never sent %r" % marker)
            chunk = os.read(rfd, 4096)
            if not chunk:
                raise Failure("the line closed before %r" % marker)
            got += chunk
        return got

    def send(self, data):
        os.write(self.fds()[1], data)

    def hang_up(self):
        if self.sock is not None:
            self.sock.close()
            self.sock = None
        else:
            self.proc.stdin.close()
            self.proc.stdout.close()

    def signal(self, sig):
        self.proc.send_signal(sig)

    def press(self, keys):
        os.write(self.master, keys)

    def close_terminal(self):
        master, self.master = self.master, None
        time.sleep(0.1)  # the reader sees it and lets go
        os.close(master)

    def wait(self, timeout):
        end = time.monotonic() + timeout
        while True:
            pid, status, rusage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid == self.proc.pid:
                self.ended = time.monotonic()
                self.status = os.waitstatus_to_exitcode(status)
                self.rusage = rusage
                self.proc.returncode = self.status
                return self.status
            if time.monotonic() > end:
                return None
            time.sleep(0.01)

    def kill(self):
        if self.status is None:
            self.proc.kill()
            self.wait(5)
        if self.master is not None:
            try:
                os.close(self.master)
            except OSError:
                pass

    def stderr(self):
        try:
            return self.proc.stderr.read().decode("latin-1", "replace")
        except (OSError, ValueError):
            return ""


def files(d):
    out = []
    for name in ("scrawlmk.dat", "scrawlmk.log"):
        with open(os.path.join(d, name), "rb") as f:
            out.append(f.read())
    return out


def ended_within(run, since, what, code=0, limit=LIMIT_S):
    status = run.wait(max(0.0, since - time.monotonic()) + limit + 10)
    if status is None:
        raise Failure("%s: the door did not end" % what)
    took = run.ended - since
    if status != code:
        raise Failure("%s: exit code %s, expected %s: %s" % (what, status, code, run.stderr()))
    if took > limit:
        raise Failure("%s: ended %.2f s after, more than %.1f s" % (what, took, limit))
    return took


def stalled_send(binary, d, line, backend, ender):
    """The caller stops reading during the wall screen; ender releases it."""
    big_screen_file(d)
    extra = ["FOSSIL"] if backend == "fossil" else []
    control_file(d, "BBSTYPE DOORSYS", "STATUS ON", *extra)
    minutes = "1" if ender == "time" else "30"
    write_door_sys(d, minutes)
    run = Run(binary, d, line=line, sysop=(ender == "F10"))
    try:
        run.read_until(RIP_QUERY)
        run.send(door_visit.NO_RIP)
        # Let the door fill every buffer on the way and wait for room.
        time.sleep(1.5)
        if run.status is not None or run.wait(0) is not None:
            raise Failure("the door ended before it was stalled")
        if ender == "hang-up":
            since = time.monotonic()
            run.hang_up()
        elif ender in ("SIGTERM", "SIGHUP"):
            since = time.monotonic()
            run.signal(getattr(signal, ender))
        elif ender == "F10":
            since = time.monotonic()
            run.press(F10)
        elif ender == "time":
            # The minute counts from start-up; the door ends at its end.
            since = run.started + 60
            # The limit counts whole seconds of the clock: the end may come
            # up to a second before the minute of the host's clock is out.
            ended_within(run, since, "time limit")
            return run.ended - since
        return ended_within(run, since, ender)
    finally:
        run.kill()


def asleep_at_question(binary, d, line, ender):
    """A headless door waiting for the caller's answer at the wall's
    question, asleep with nothing to do; ender wakes it. It sleeps until
    its next moment, so its time limit and its inactivity limit end it
    within a second of them, a hang-up and SIGTERM at once."""
    extra = ["INACTIVITY 1"] if ender == "inactivity" else []
    control_file(d, "BBSTYPE DOORSYS", "STATUS ON", *extra)
    write_door_sys(d, "1" if ender == "time" else "30")
    run = Run(binary, d, line=line)
    try:
        run.read_until(RIP_QUERY)
        run.send(door_visit.NO_RIP)
        run.read_until(door_visit.WALL_PROMPT)
        time.sleep(2.0)  # past the short sleeps after the screen
        if run.wait(0) is not None:
            raise Failure("the door ended before it slept")
        if ender in ("time", "inactivity"):
            # Both count a minute from start-up; the door cannot end before.
            since = run.started + 60
            if ender == "inactivity":
                # The caller's warning comes halfway; it is read away.
                run.read_until(b"Are you still there?", timeout=40)
            took = ended_within(run, since, ender, limit=1.0)
            if took < 0:
                raise Failure("%s: ended %.2f s before its minute was out" % (ender, -took))
            return took
        since = time.monotonic()
        if ender == "hang-up":
            run.hang_up()
        else:
            run.signal(getattr(signal, ender))
        return ended_within(run, since, ender, limit=0.5)
    finally:
        run.kill()


def write_door_sys(d, minutes, port="COM1:"):
    with open(os.path.join(d, "DOOR.SYS"), "wb") as f:
        f.write(door_visit.door_sys(minutes=minutes, security="10", port=port))


def local_logon(binary, d, ender):
    control_file(d, "BBSTYPE LOCAL")
    run = Run(binary, d, sysop=(ender != "no keyboard"))
    try:
        if ender == "no keyboard":
            return ended_within(run, run.started, ender)
        end = time.monotonic() + 10
        while b"Please enter your name" not in run.screen and time.monotonic() < end:
            time.sleep(0.02)
        if b"Please enter your name" not in run.screen:
            raise Failure("local log-on: no prompt on the sysop's screen")
        since = time.monotonic()
        if ender == "closed terminal":
            run.close_terminal()
        else:
            run.signal(getattr(signal, ender))
        return ended_within(run, since, "local log-on, " + ender)
    finally:
        run.kill()


NO_UART = {
    # "$3F8" is no bare hex number: the address reads as 0, where no card sits.
    "address 0": (["PORT1 $3F8 4"], "COM1:"),
    # A line the machine never delivers an interrupt on.
    "IRQ 2": (["PORT1 3F8 2"], "COM1:"),
    "COM-1:": ([], "COM-1:"),
}


def no_uart(binary, d, variant, ender):
    settings, port = NO_UART[variant]
    control_file(d, "BBSTYPE DOORSYS", *settings)
    write_door_sys(d, "30", port)
    # COM-1: reads as port 0, a local session: only the sysop's keyboard
    # can answer it, so it waits at the sysop's terminal, or not at all.
    sysop = ender == "F10" or (variant == "COM-1:" and ender != "no keyboard")
    run = Run(binary, d, line="stdio", sysop=sysop)
    try:
        if ender == "no keyboard":
            return ended_within(run, run.started, "no UART, " + ender)
        time.sleep(1.0)
        if run.wait(0) is not None:
            raise Failure("no UART: the door ended at once")
        since = time.monotonic()
        if ender == "F10":
            run.press(F10)
        elif ender == "hang-up":
            run.hang_up()
        elif ender == "closed terminal":
            run.close_terminal()
        else:
            run.signal(getattr(signal, ender))
        return ended_within(run, since, "no UART, " + ender)
    finally:
        run.kill()


HOLD_LOCK = """
import fcntl, sys, time
f = open(sys.argv[1], "a")
fcntl.flock(f, fcntl.LOCK_EX)
print("locked", flush=True)
time.sleep(600)
"""


def stopped_lock_holder(binary, d, ender):
    """A node holds the log's lock and is stopped; this door saves."""
    control_file(d, "BBSTYPE DOORSYS", "STATUS ON")
    write_door_sys(d, "30")
    # One process of our own (a tool's child could outlive it and hold the
    # test's output open): it takes the lock, says so, and is stopped.
    holder = subprocess.Popen([sys.executable, "-c", HOLD_LOCK, os.path.join(d, "scrawlmk.log")],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    run = None
    try:
        if holder.stdout.readline() != b"locked\n":
            raise Failure("lock: the holder did not take the lock")
        holder.send_signal(signal.SIGSTOP)
        before = files(d)
        run = Run(binary, d, line="stdio", sysop=(ender == "F10"))
        run.read_until(RIP_QUERY)
        run.send(door_visit.NO_RIP)
        reader = threading.Thread(target=lambda: drain_quietly(run), daemon=True)
        reader.start()
        run.send(b"y")
        time.sleep(0.5)
        run.send(b"a line the lock stops\r")
        time.sleep(0.5)
        run.send(b"s")
        time.sleep(1.0)  # S, 444 ms, then the save waits for the lock
        if run.wait(0) is not None:
            raise Failure("lock: the door ended before the wait: %s" % run.stderr())
        since = time.monotonic()
        if ender == "timeout":
            took = ended_within(run, since - 1.444 + 30, "lock timeout", code=33)
            err = run.stderr()
            if "Runtime error 33" not in err or "scrawlmk.log" not in err:
                raise Failure("lock timeout: the report does not name the error and the log: %r" % err)
        elif ender == "hang-up":
            run.hang_up()
            took = ended_within(run, since, "lock, hang-up")
        elif ender == "F10":
            run.press(F10)
            took = ended_within(run, since, "lock, F10")
        else:
            run.signal(getattr(signal, ender))
            took = ended_within(run, since, "lock, " + ender)
        if files(d) != before:
            raise Failure("lock, %s: the wall or the log changed" % ender)
        return max(0.0, took)
    finally:
        if run:
            run.kill()
        holder.send_signal(signal.SIGCONT)
        holder.kill()
        holder.wait()


def drain_quietly(run):
    try:
        rfd, _ = run.fds()
        while os.read(rfd, 65536):
            pass
    except (OSError, ValueError):
        pass


CASES = [
    # (wait, line, back end, what ends it)
    ("send", "stdio", "uart", "hang-up"),
    ("send", "stdio", "fossil", "SIGTERM"),
    ("send", "stdio", "uart", "SIGHUP"),
    ("send", "stdio", "uart", "F10"),
    ("send", "stdio", "fossil", "time"),
    ("send", "socket", "uart", "hang-up"),
    ("send", "socket", "fossil", "F10"),
    ("send", "socket", "uart", "SIGTERM"),
    ("send", "telnet", "fossil", "hang-up"),
    ("send", "telnet", "uart", "SIGTERM"),
    ("send", "telnet", "uart", "time"),
    ("asleep", "stdio", "uart", "time"),
    ("asleep", "socket", "fossil", "inactivity"),
    ("asleep", "telnet", "uart", "hang-up"),
    ("asleep", "stdio", "fossil", "SIGTERM"),
    ("asleep", "socket", "uart", "SIGHUP"),
    ("log-on", "-", "-", "SIGTERM"),
    ("log-on", "-", "-", "SIGHUP"),
    ("log-on", "-", "-", "closed terminal"),
    ("log-on", "-", "-", "no keyboard"),
    ("no UART", "stdio", "address 0", "SIGTERM"),
    ("no UART", "stdio", "address 0", "F10"),
    ("no UART", "stdio", "address 0", "hang-up"),
    ("no UART", "stdio", "IRQ 2", "SIGTERM"),
    ("no UART", "stdio", "IRQ 2", "hang-up"),
    ("no UART", "stdio", "COM-1:", "SIGTERM"),
    ("no UART", "stdio", "COM-1:", "closed terminal"),
    ("no UART", "stdio", "COM-1:", "no keyboard"),
    ("lock", "stdio", "uart", "SIGTERM"),
    ("lock", "stdio", "uart", "hang-up"),
    ("lock", "stdio", "uart", "F10"),
    ("lock", "stdio", "uart", "timeout"),
]


def run_case(binary, src, base, i, case):
    wait, line, backend, ender = case
    d = os.path.join(base, "case%02d" % i)
    door_visit.make_door_dir(d, src)
    before = files(d)
    if wait == "send":
        took = stalled_send(binary, d, line, backend, ender)
    elif wait == "asleep":
        took = asleep_at_question(binary, d, line, ender)
    elif wait == "log-on":
        took = local_logon(binary, d, ender)
    elif wait == "no UART":
        took = no_uart(binary, d, backend, ender)
    else:
        took = stopped_lock_holder(binary, d, ender)
    if files(d) != before:
        raise Failure("the wall or the log changed")
    return took


def main():
    a = door_visit.table_arguments()
    base = tempfile.mkdtemp(prefix="scrawl-waits-")
    results = {}
    errors = []

    def one(i, case):
        try:
            results[i] = run_case(a.binary, a.src, base, i, case)
        except (Failure, TimeoutError, OSError) as e:
            errors.append("%s: %s" % (" / ".join(case), e))

    picked = [(i, c) for i, c in enumerate(CASES) if a.only in " ".join(c)]
    door_visit.side_by_side(picked, one)
    for i, c in picked:
        if i in results:
            wait, line, backend, ender = c
            print("PASS %-8s %-7s %-9s %-16s ended %+.2f s after" % (wait, line, backend, ender, results[i]))
    if errors:
        print("FAIL:\n  " + "\n  ".join(errors) + "\ndoor directories kept in " + base)
        return 1
    shutil.rmtree(base)
    print("PASS every wait ends")
    return 0


if __name__ == "__main__":
    sys.exit(main())
