"""A caller's visit of the door over stdio, for the end-to-end drivers: the
door runs headless with COM1 on its standard input and output (as Linux BBS
software hands a caller to a native door), the caller's keys go in through
a pipe, and everything the door sends is collected, with the time each
piece arrived, by a reader thread (so the door never waits on a full pipe).

Also makes the door directory (make_door_dir) and the DOS text files in it
(crlf, door_sys), and knows the wall line a save becomes (saved_wall_line).
The shell scripts reach the same builder through demo_copy in common.sh."""
import argparse
import array
import bisect
import os
import re
import shutil
import signal
import socket
import subprocess
import termios
import threading
import time

# What the door sends when it waits at each of its questions: the cursor
# goes to the answer's place.
WALL_PROMPT = b"\x1b[22;77f"   # add a line? (Y/N)
EDIT_LINE = b"\x1b[10;1f"      # the line to type
SAVE_PROMPT = b"\x1b[13;27f"   # (S)ave (A)bort (R)eWrite
CLOSING = b"nter"              # the closing wall's <Enter>
RETURNING = b"eturning"        # the exit screen

# RIP detection sends its query and reads up to 14 bytes of an answer;
# answering with 14 bytes that are no RIP answer spares the wait of more
# than a second for a terminal that does not answer.
RIP_QUERY = b"\x1b[!"
NO_RIP = b"x" * 14


def crlf(lines):
    """The lines as a DOS text file: each ends in CR LF. Text is taken as
    Latin-1, so any byte can be written; bytes stay as they are."""
    return b"".join((l.encode("latin-1") if isinstance(l, str) else l) + b"\r\n" for l in lines)


def saved_wall_line(first, last, text):
    """A pattern for the wall line that a save of text by this caller
    becomes: the name field as the wall writer makes it (first name, last
    initial, padded to 15), one colour code, and the text as far as a wall
    line holds it (64 bytes). Names and text are str or bytes."""
    as_bytes = lambda v: v.encode("cp437") if isinstance(v, str) else v
    field = as_bytes(first) + b" " + as_bytes(last)[:1] + b". :"
    return re.compile(re.escape(b"`%" + field.ljust(15)) + rb"`[1-9!@#$%0]" +
                      re.escape(as_bytes(text)[:64]) + rb"\Z", re.S)


def door_sys(name="JOHN SMITH", minutes="60", security="100", port="COM1:", graphics="GR", lf=b"\r\n"):
    """A DOOR.SYS for a caller on port at 38400 bit/s with that many minutes
    left. Values are str or bytes; lf is the line end."""
    lines = [b""] * 20
    for i, value in ((0, port), (4, "38400"), (9, name), (14, security), (18, minutes), (19, graphics)):
        lines[i] = value.encode("latin-1") if isinstance(value, str) else value
    return lf.join(lines) + lf


def make_door_dir(path, src, first="JOHN", last="SMITH", wall_lines=None, status="ON",
                  ctl=None, drop=None, demo_wall=False, demo=False):
    """Makes the door directory at path: the demo's screen file, a control
    file, the drop files and the wall and log.

    demo       the demo directory itself: its control file, screen file, wall
               and log, no drop file (the other choices are not used)

    ctl        the control file's lines; None for one that reads DOOR.SYS
               (with STATUS status and MAXTIME 60); False for none at all
    drop       {file name: bytes} for the drop files; None for a DOOR.SYS
               naming first and last
    wall_lines the wall's 13 lines (13 seed lines if None), the log empty;
    demo_wall  or the demo's wall and log instead"""
    os.makedirs(path, exist_ok=True)
    if demo:
        demo_dir = os.path.join(src, "demo")
        for name in os.listdir(demo_dir):
            if os.path.isfile(os.path.join(demo_dir, name)):
                shutil.copy(os.path.join(demo_dir, name), path)
        return
    shutil.copy(os.path.join(src, "demo", "ansi.dat"), path)
    if ctl is None:
        ctl = ["BBSTYPE DOORSYS", "STATUS " + status, "MAXTIME 60"]
    if ctl is not False:
        with open(os.path.join(path, "Scrawlmk.ctl"), "wb") as f:
            f.write(crlf(ctl))
    if demo_wall:
        for name in ("scrawlmk.dat", "scrawlmk.log"):
            shutil.copy(os.path.join(src, "demo", name), path)
    else:
        if wall_lines is None:
            wall_lines = ["`7seed line %d" % i for i in range(1, 14)]
        with open(os.path.join(path, "scrawlmk.dat"), "wb") as f:
            f.write(crlf(wall_lines))
        open(os.path.join(path, "scrawlmk.log"), "wb").close()
    if drop is None:
        drop = {"DOOR.SYS": door_sys(first + " " + last)}
    for name, data in drop.items():
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)


def table_arguments():
    """A table driver's command line: DOOR_BINARY SOURCE_DIR [--only TEXT],
    the paths made absolute."""
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("src")
    parser.add_argument("--only", default="")
    a = parser.parse_args()
    a.binary, a.src = os.path.abspath(a.binary), os.path.abspath(a.src)
    return a


def side_by_side(picked, work):
    """Runs work(i, case) for each (i, case) of picked in a thread of its
    own, started 50 ms apart, and waits for them all."""
    threads = [threading.Thread(target=work, args=pair) for pair in picked]
    for t in threads:
        t.start()
        time.sleep(0.05)
    for t in threads:
        t.join()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def connect_when_listening(port, timeout=10):
    end = time.monotonic() + timeout
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port))
        except OSError:
            if time.monotonic() > end:
                raise
            time.sleep(0.02)


class Door:
    def __init__(self, binary, cwd, env=None, args=(), prefix=(), telnet_port=None, tty=False, typed_before=b""):
        """prefix: a program the door runs under (strace and its options).
        telnet_port: COM1 is a telnet listener on that loopback port, and the
        caller a client socket, instead of the door's stdio.
        tty: COM1 is the slave side of a fresh pseudo-terminal (a modem
        link), the caller its master side; typed_before: keys the caller
        typed there before the door started."""
        full_env = dict(os.environ, SCRAWLMARK_COM1="stdio", SCRAWLMARK_HEADLESS="1")
        self.pty_slave = None
        if telnet_port is not None:
            full_env["SCRAWLMARK_COM1"] = "telnet:127.0.0.1:%d" % telnet_port
        elif tty:
            master, self.pty_slave = os.openpty()
            # Raw from the start: nothing the caller sends is cooked or echoed
            # by the pty before the door takes it over.
            mode = termios.tcgetattr(self.pty_slave)
            mode[0] = mode[1] = mode[3] = 0
            termios.tcsetattr(self.pty_slave, termios.TCSANOW, mode)
            full_env["SCRAWLMARK_COM1"] = "tty:" + os.ttyname(self.pty_slave)
            if typed_before:
                os.write(master, typed_before)
        full_env.update(env or {})
        stdio = subprocess.PIPE if telnet_port is None and not tty else subprocess.DEVNULL
        self.proc = subprocess.Popen([*prefix, binary, *args], cwd=cwd, env=full_env, stdin=stdio,
                                     stdout=stdio, stderr=subprocess.PIPE)
        self.sock = None
        if telnet_port is not None:
            self.sock = connect_when_listening(telnet_port)
            self.in_fd = self.out_fd = self.sock.fileno()
        elif tty:
            # The slave stays open here too, so that the master reads on
            # after the door closes its side.
            self.in_fd = self.out_fd = master
        else:
            self.in_fd, self.out_fd = self.proc.stdout.fileno(), self.proc.stdin.fileno()
        self.out = bytearray()
        # Per piece read: its end offset in out, and when it arrived. Kept
        # compact: a door that echoes a flood at the line's pace sends it in
        # very many small pieces, and this process's size is part of the
        # door's measured peak memory (a child's peak counts its parent's
        # size at the fork).
        self.ends = array.array("q")
        self.times = array.array("d")
        self.closed = False
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.rusage = None
        self.status = None

    def _read(self):
        fd = self.in_fd
        while True:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                chunk = b""
            now = time.monotonic()
            with self.cond:
                if not chunk:
                    self.closed = True
                    self.cond.notify_all()
                    return
                self.out += chunk
                self.ends.append(len(self.out))
                self.times.append(now)
                self.cond.notify_all()

    def send(self, data):
        """Writes all of data (waiting while the door does not read);
        False once the door's side is gone."""
        view = memoryview(data)
        try:
            while view:
                n = os.write(self.out_fd, view)
                view = view[n:]
            return True
        except OSError:
            return False

    def hang_up(self):
        """The caller goes: the socket closes, or the door's stdin ends."""
        try:
            if self.sock is not None:
                self.sock.shutdown(socket.SHUT_RDWR)
            else:
                self.proc.stdin.close()
        except OSError:
            pass  # the door already gave up on this caller

    def size(self):
        with self.cond:
            return len(self.out)

    def wait_for(self, marker, start=0, timeout=20):
        """Index just past the first marker at or after start; raises on timeout."""
        end = time.monotonic() + timeout
        with self.cond:
            while True:
                i = self.out.find(marker, start)
                if i >= 0:
                    return i + len(marker)
                left = end - time.monotonic()
                if self.closed or left <= 0:
                    raise TimeoutError("door never sent %r (%s); last output %r" %
                                       (marker, "output closed" if self.closed else "timed out",
                                        bytes(self.out[-200:])))
                self.cond.wait(left)

    def arrival(self, index):
        """When the byte at index arrived."""
        with self.cond:
            i = bisect.bisect_right(self.ends, index)
            return self.times[i] if i < len(self.ends) else None

    def kill(self):
        # Not Popen.kill: it reaps the child, and finish() wants its rusage.
        # A door run under a tracer is the tracer's child: it goes first.
        if self.status is None:
            for pid in self._children() + [self.proc.pid]:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass

    def _children(self):
        try:
            with open("/proc/%d/task/%d/children" % (self.proc.pid, self.proc.pid)) as f:
                return [int(x) for x in f.read().split()]
        except OSError:
            return []

    def finish(self, timeout=20):
        """Waits for the door to end; its exit status (negative: killed by
        that signal) and its resource usage (ru_maxrss in KiB)."""
        if self.status is not None:
            return self.status, self.rusage
        end = time.monotonic() + timeout
        while True:
            pid, status, rusage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid == self.proc.pid:
                break
            if time.monotonic() > end:
                self.kill()
                pid, status, rusage = os.wait4(self.proc.pid, 0)
                break
            time.sleep(0.01)
        self.proc.returncode = os.waitstatus_to_exitcode(status)
        self.status, self.rusage = self.proc.returncode, rusage
        if self.sock is not None:
            self.sock.close()
        if self.pty_slave is not None:
            # With no slave left open the master reads EIO: the reader ends.
            os.close(self.pty_slave)
            self.pty_slave = None
        self.reader.join(5)
        if self.sock is None and self.proc.stdin is None:
            os.close(self.in_fd)
        try:
            if self.proc.stdin:
                self.proc.stdin.close()
        except (BrokenPipeError, OSError):
            pass
        self.stderr = self.proc.stderr.read()
        return self.status, rusage

    # Steps of a visit.
    def reach_wall(self, start=0):
        """From the start: answers the RIP query, waits for the wall prompt."""
        at = self.wait_for(RIP_QUERY, start)
        self.send(NO_RIP)
        return self.wait_for(WALL_PROMPT, at)

    def type_line(self, text, start):
        """At the wall prompt (after start): Y, the line, Enter; returns the
        index after the save prompt."""
        self.send(b"y")
        at = self.wait_for(EDIT_LINE, start)
        self.send(text + b"\r")
        return self.wait_for(SAVE_PROMPT, at)


if __name__ == "__main__":
    # The shell scripts' way to the same builder: door_visit.py demo DIR SRC
    import sys
    if len(sys.argv) != 4 or sys.argv[1] != "demo":
        sys.exit("usage: door_visit.py demo DIR SOURCE_DIR")
    make_door_dir(sys.argv[2], sys.argv[3], demo=True)
