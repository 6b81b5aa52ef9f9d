#!/usr/bin/python3
"""The door run headless, as BBS software runs it: what reaches standard
error (and the error log) when it stops early or its caller goes, what a
caller on a socket receives, and the caller's character set asked of the
terminal.

  report_driver.py DOOR_PROGRAM SOURCE_DIR

Each case runs the real program in a scratch copy of demo/ with standard
input and output on a socket pair (the caller) or /dev/null, and standard
error on a pipe. Prints one line per case; exit status 1 when one failed.
"""
import os
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_visit  # noqa: E402
from door_visit import make_door_dir  # noqa: E402

BIN, SRC = sys.argv[1], sys.argv[2]
failures = []
# Where the door's screens put the cursor for the caller's answer.
WALL_PROMPT = re.escape(b"\x1b[22;77f")   # add a line? (Y/N)
EDIT_LINE = re.escape(b"\x1b[10;1f")      # the line to type
SAVE_PROMPT = re.escape(b"\x1b[13;27f")   # (S)ave (A)bort (R)eWrite
RETURNING = rb"eturning"                   # the exit screen


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def door_dir(ctl_lines, drop=None):
    """The demo's screen, wall and log; no control file if ctl_lines is None."""
    d = tempfile.mkdtemp(prefix="scrawl-report-")
    make_door_dir(d, SRC, ctl=False if ctl_lines is None else ctl_lines, drop=drop or {}, demo_wall=True)
    return d


def door_sys(minutes=b"30", graphics=b"GR", lf=b"\r\n"):
    return door_visit.door_sys(minutes=minutes, security=b"", graphics=graphics, lf=lf)


def env(**extra):
    e = dict(os.environ)
    e["SCRAWLMARK_HEADLESS"] = "1"
    for k in ("SCRAWLMARK_COM1", "SCRAWLMARK_CHARSET", "SCRAWLMARK_FOSSIL"):
        e.pop(k, None)
    e.update(extra)
    return e


def run_alone(d, args=(), timeout=20, **extra):
    """No caller at all: standard input and output are /dev/null."""
    p = subprocess.run([BIN, *args], cwd=d, env=env(**extra), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=timeout)
    return p.returncode, p.stderr.decode("utf-8", "replace")


class Caller:
    """A caller on the door's standard input and output (a socket pair);
    standard error goes to a pipe, or to the caller's socket too."""

    def __init__(self, d, args=(), stderr_is_caller=False, close_fds=(), prefix=(), **extra):
        self.sock, theirs = socket.socketpair()
        self.received = b""
        self.mark = 0  # read_until looks only at what came after the last send
        self.stderr_text = b""
        err = theirs if stderr_is_caller else subprocess.PIPE

        def closer():
            for fd in close_fds:
                os.close(fd)

        self.proc = subprocess.Popen([*prefix, BIN, *args], cwd=d, env=env(**extra), stdin=theirs, stdout=theirs,
                                     stderr=err, preexec_fn=closer if close_fds else None)
        theirs.close()

    def read_until(self, pattern, timeout=10):
        end = time.monotonic() + timeout
        while not re.search(pattern, self.received[self.mark:]):
            left = end - time.monotonic()
            if left <= 0:
                return False
            if select.select([self.sock], [], [], left)[0]:
                data = self.sock.recv(65536)
                if not data:
                    return False
                self.received += data
        return True

    def send(self, data):
        self.mark = len(self.received)
        self.sock.sendall(data)

    def stderr_until(self, pattern, timeout=10):
        end = time.monotonic() + timeout
        fd = self.proc.stderr.fileno()
        while not re.search(pattern, self.stderr_text):
            left = end - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                return False
            data = os.read(fd, 65536)
            if not data:
                return False
            self.stderr_text += data
        return True

    def hang_up(self, timeout=10):
        self.sock.close()
        return self.wait(timeout)

    def wait(self, timeout=10):
        try:
            self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return -1, "(killed: the door did not end)"
        err = (self.stderr_text + self.proc.stderr.read()).decode("utf-8", "replace") if self.proc.stderr else ""
        return self.proc.returncode, err


def early_ends():
    stamp = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d "
    # Configuration mistakes end with exit code 78 and name what is wrong
    # and where (@ stands for the door directory); the missing control
    # file keeps its 104, a run-time error its DOS number.
    cases = [
        ("a mistyped SCRAWLMARK_COM1", [b"BBSTYPE LOCAL"], {}, ["/N3"], {"SCRAWLMARK_COM1": "tcp:2323"}, 78,
         r'^scrawlmark: node 3: ERROR: SCRAWLMARK_COM1=tcp:2323: not a line the door knows \(use stdio.*\)\n$'),
        ("no control file", None, {}, [], {}, 104,
         r"^scrawlmark: node 1: ERROR: Configuration file, Scrawlmk.ctl, is missing!: looked in @ for Scrawlmk.ctl "
         r"and lintel.ctl\n$"),
        ("a bad BBSTYPE", [b"BBSNAME X", b"BBSTYPE DOORSYSS"], {}, ["/N2"], {}, 78,
         r"^scrawlmark: node 2: ERROR: Invalid parameter: BBSTYPE DOORSYSS in line 2 of @/Scrawlmk.ctl \(BBSTYPE "
         r"takes LOCAL, QUICK, .* or DOOR32\)\n$"),
        ("a bad CHARSET", [b"CHARSET UFT8"], {}, [], {}, 78,
         r"^scrawlmark: node 1: ERROR: Invalid parameter: CHARSET UFT8 in line 1 of @/Scrawlmk.ctl \(CHARSET takes "
         r"CP437, UTF8 or AUTO\)\n$"),
        ("a bad STATUS after a mistyped key", [b"MAXTIEM 5", b"STATUS YES"], {}, [], {}, 78,
         r"^scrawlmark: node 1: MAXTIEM in line 1 of @/Scrawlmk.ctl is not a key the door knows; the line is "
         r"ignored\nscrawlmark: node 1: ERROR: Invalid parameter: STATUS YES in line 2 of @/Scrawlmk.ctl \(STATUS "
         r"takes ON or OFF\)\n$"),
        ("a missing drop-file directory", [b"BBSTYPE DOORSYS"], {}, ["/P/no/such/node9", "/N9"], {}, 78,
         r"^scrawlmark: node 9: ERROR: Cannot load DOOR.SYS: no directory /NO/SUCH/NODE9 \(for "
         r"/NO/SUCH/NODE9/DOOR.SYS\)\n$"),
        ("a missing drop file", [b"BBSTYPE DOORSYS"], {}, ["/N4"], {}, 78,
         r"^scrawlmark: node 4: ERROR: Cannot load DOOR.SYS: no file @/DOOR.SYS\n$"),
        ("DOOR32.SYS naming a closed handle", [b"BBSTYPE DOOR32"],
         {"door32.sys": b"2\r\n77\r\n38400\r\nBBS\r\n1\r\nJOHN SMITH\r\nJ\r\n10\r\n30\r\n1\r\n5\r\n"}, [], {}, 78,
         r"^scrawlmark: node 5: ERROR: DOOR32.SYS handle 77: descriptor 77 is not open: the drop file is "
         r"@/door32.sys \(caller JOHN SMITH\)\n$"),
        ("a PCBOARD.SYS too short to read", [b"BBSTYPE PCB14"], {"PCBOARD.SYS": b"-1 0 2400"}, [], {}, 100,
         r"^scrawlmark: node 1: Runtime error 100: Disk read error \(PCBoard.Sys\)\n$"),
    ]
    for what, ctl, drop, args, extra, code, pattern in cases:
        d = door_dir(ctl, drop)
        rc, err = run_alone(d, args, **extra)
        pattern = pattern.replace("@", re.escape(d))
        check(rc == code and re.search(pattern, err) is not None, f"{what}: exit {rc}, stderr {err!r}")
        shutil.rmtree(d)

    # The error log takes the same lines with the date and time, also the
    # report of a line above its ERRORLOG line and of a line setting
    # (which is judged before the control file).
    d = door_dir([b"BBSTYPE BOGUS", b"ERRORLOG Logs/Door Errors.log"])
    os.mkdir(os.path.join(d, "Logs"))
    rc, err = run_alone(d)
    rc2, _ = run_alone(d, SCRAWLMARK_COM2="serial:x")
    log = open(os.path.join(d, "Logs", "Door Errors.log")).read()
    check(rc == 78 and rc2 == 78 and re.fullmatch(
        stamp + r"scrawlmark: node 1: ERROR: Invalid parameter: BBSTYPE BOGUS in line 1 of .*\n" +
        stamp + r"scrawlmark: node 1: ERROR: SCRAWLMARK_COM2=serial:x: not a line the door knows .*\n", log)
        is not None, f"the error log: {log!r}")
    shutil.rmtree(d)

    # SCRAWLMARK_ERRORLOG names the log when the control file does not; a
    # log whose directory is missing is told as such.
    d = door_dir([b"STATUS YES"])
    logs = os.path.join(d, "bbs-logs")
    rc, err = run_alone(d, SCRAWLMARK_ERRORLOG=os.path.join(logs, "doors.log"))
    check(rc == 78 and err.splitlines()[-1] == f"scrawlmark: node 1: the error log {logs}/doors.log cannot be "
          f"written: no directory {logs}", f"a missing log directory: exit {rc}, stderr {err!r}")
    os.mkdir(logs)
    run_alone(d, SCRAWLMARK_ERRORLOG=os.path.join(logs, "doors.log"))
    log = open(os.path.join(logs, "doors.log")).read()
    check("STATUS YES in line 1" in log, f"SCRAWLMARK_ERRORLOG: {log!r}")
    shutil.rmtree(d)


def session_ends():
    # The caller hangs up at the wall: one line on standard error; the
    # per-call character set the door does not know is reported first.
    d = door_dir([b"BBSTYPE DOORSYS"], {"DOOR.SYS": door_sys(graphics=b"RIP")})
    c = Caller(d, ["/N4"], SCRAWLMARK_CHARSET="latin1")
    c.read_until(WALL_PROMPT)
    rc, err = c.hang_up()
    check(rc == 0 and err.splitlines() == [
        "scrawlmark: node 4: SCRAWLMARK_CHARSET=latin1 is not cp437, utf8 or auto; ignored",
        "scrawlmark: node 4: Carrier Dropped, returning to BBS. (caller JOHN SMITH)"],
        f"hang-up, unknown character set: exit {rc}, stderr {err!r}")
    shutil.rmtree(d)

    # No FOSSIL driver on this machine, and the control file asks for one:
    # the warning, while the door goes on (SIGTERM ends it as a hang-up).
    d = door_dir([b"BBSTYPE DOORSYS", b"FOSSIL"], {"DOOR.SYS": door_sys(graphics=b"RIP")})
    c = Caller(d, SCRAWLMARK_FOSSIL="absent")
    warned = c.stderr_until(rb"Fossil")
    c.proc.terminate()
    rc, err = c.wait()
    check(warned and rc == 0 and err.startswith(
        "scrawlmark: node 1: Fossil was not initialized properly! You should change to INTERNAL communications "
        "routines.\n"), f"FOSSIL warning: exit {rc}, stderr {err!r}")
    c.sock.close()
    shutil.rmtree(d)

    # No time left: the door ends by itself.
    d = door_dir([b"BBSTYPE DOORSYS"], {"DOOR.SYS": door_sys(minutes=b"0", graphics=b"RIP")})
    c = Caller(d)
    rc, err = c.wait()
    check(rc == 0 and err == "scrawlmark: node 1: Time limit reached, returning to BBS. (caller JOHN SMITH)\n",
          f"time limit: exit {rc}, stderr {err!r}")
    shutil.rmtree(d)

    # Standard error is the caller's own socket: the caller gets no report.
    d = door_dir([b"BBSTYPE DOORSYS", b"FOSSIL"], {"DOOR.SYS": door_sys(graphics=b"RIP")})
    c = Caller(d, stderr_is_caller=True, SCRAWLMARK_FOSSIL="absent", SCRAWLMARK_CHARSET="latin1")
    c.read_until(WALL_PROMPT)
    time.sleep(0.2)
    c.read_until(rb"never", timeout=0.3)
    check(b"scrawlmark" not in c.received and b"Fossil" not in c.received,
          "standard error on the caller's line: nothing reported there")
    c.hang_up()
    shutil.rmtree(d)


def unix_line_ends():
    # A control file saved with a Linux editor and a DOOR32.SYS written with
    # LF line ends, the caller on standard input and output (comm type 1,
    # handle 0): the caller gets the wall.
    d = door_dir(None, {
        "Scrawlmk.ctl": b"; edited on Linux\nBBSTYPE DOOR32\nBBSNAME Unix Board\n",
        "door32.sys": b"1\n0\n38400\nBBS\n1\nJOHN SMITH\nJ\n10\n30\n1\n6\n"})
    c = Caller(d)
    reached = c.read_until(WALL_PROMPT, timeout=15)
    rc, err = c.hang_up()
    check(reached and rc == 0 and err == "scrawlmark: node 6: Carrier Dropped, returning to BBS. (caller JOHN SMITH)\n",
          f"LF line ends in the control file and DOOR32.SYS: wall shown {reached}, exit {rc}, stderr {err!r}")
    shutil.rmtree(d)


def closed_descriptors():
    # A BBS that starts the door with standard error (and input) closed:
    # /dev/null stands there, not the first file the door opens.
    d = door_dir([b"BBSTYPE DOORSYS"], {"DOOR.SYS": door_sys(graphics=b"RIP")})
    saved = os.dup(2)
    c = Caller(d, close_fds=(2,))
    c.read_until(WALL_PROMPT)
    target = os.readlink(f"/proc/{c.proc.pid}/fd/2")
    check(target == "/dev/null", f"closed standard error becomes /dev/null: {target}")
    c.hang_up()
    os.close(saved)
    ctl = open(os.path.join(d, "Scrawlmk.ctl"), "rb").read()
    check(ctl == b"BBSTYPE DOORSYS\r\n", "the control file is untouched")
    shutil.rmtree(d)


AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def another_user():
    """A BBS running as root starts the door as another user, with standard
    error on its own pipe or terminal: the door cannot open that again
    (a root-owned pipe, a terminal of mode 0620 or 0600), and its reports
    still arrive, written on the descriptor itself."""
    if os.geteuid() != 0 or shutil.which("setpriv") is None:
        print("skip another user: needs root and setpriv")
        return

    def readable_dir(ctl, drop):
        d = door_dir(ctl, drop)
        os.chmod(d, 0o755)
        return d

    d = readable_dir([b"BBSTYPE DOORSYS"], {})
    p = subprocess.run(AS_NOBODY + [BIN], cwd=d, env=env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, timeout=20)
    err = p.stderr.decode("utf-8", "replace")
    check(p.returncode == 78 and re.fullmatch(r"scrawlmark: node 1: ERROR: Cannot load DOOR.SYS: .*\n", err),
          f"another user, a root-owned pipe: exit {p.returncode}, stderr {err!r}")

    # The wall is root's and the door's user may not write it: the caller's
    # Y ends the visit with run-time error 5, reported on the same pipe.
    shutil.rmtree(d)
    d = readable_dir([b"BBSTYPE DOORSYS"], {"DOOR.SYS": door_sys(graphics=b"RIP")})
    c = Caller(d, prefix=AS_NOBODY)
    c.read_until(WALL_PROMPT)
    c.send(b"y")
    rc, err = c.wait()
    # The visit's start says so first.
    check(rc == 5 and re.fullmatch(r"(scrawlmark: node 1: a save would fail: .*\n)+"
                                   r"scrawlmark: node 1: Runtime error 5: File access denied \(.*\) "
                                   r"\(caller JOHN SMITH\)\n", err) is not None,
          f"another user, a wall it cannot write: exit {rc}, stderr {err!r}")
    c.sock.close()
    shutil.rmtree(d)

    # A terminal of root's, as a BBS's console hands it down.
    for mode in (0o620, 0o600):
        d = readable_dir([b"BBSTYPE DOORSYS"], {})
        master, slave = os.openpty()
        os.chmod(os.ttyname(slave), mode)
        p = subprocess.run(AS_NOBODY + [BIN], cwd=d, env=env(), stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=slave, timeout=20, start_new_session=True)
        os.close(slave)
        got = b""
        while select.select([master], [], [], 0.5)[0]:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            got += chunk
        os.close(master)
        check(p.returncode == 78 and re.fullmatch(rb"scrawlmark: node 1: ERROR: Cannot load DOOR.SYS: .*\r\n", got),
              f"another user, a root terminal of mode {mode:o}: exit {p.returncode}, got {got!r}")
        shutil.rmtree(d)


def visit_with_charset(ctl_extra, answer, delay=0.0, letters=False):
    """A DOOR.SYS caller who says GR (so the RIP check runs first) on a
    terminal that gives this answer to the cursor-position request, then
    saves one line. Returns what the caller received and the wall."""
    ctl = [b"BBSTYPE DOORSYS"] + ctl_extra + ([b"LETTERS"] if letters else [])
    d = door_dir(ctl, {"DOOR.SYS": door_sys()})
    c = Caller(d)
    asked = c.read_until(rb"\x1b\[6n|" + WALL_PROMPT, timeout=15)
    if answer is not None and b"\x1b[6n" in c.received:
        time.sleep(delay)
        c.send(answer)
    c.read_until(WALL_PROMPT, timeout=15)
    c.send(b"y")
    c.read_until(EDIT_LINE, timeout=10)
    c.send("Café\r".encode("utf-8" if b"\xe2\x95" in c.received else "cp437"))
    c.read_until(SAVE_PROMPT, timeout=10)
    c.send(b"s")
    c.read_until(WALL_PROMPT, timeout=10)
    c.send(b"n")
    c.read_until(RETURNING, timeout=10)
    c.send(b"x")
    rc, err = c.wait()
    wall = open(os.path.join(d, "scrawlmk.dat"), "rb").read().split(b"\r\n")
    shutil.rmtree(d)
    return asked, c.received, wall, rc, err


def charset_detection():
    def utf8_frames(received):
        return b"\xe2\x95\x90" in received  # a double horizontal line, in UTF-8

    cases = [
        ("AUTO, a UTF-8 terminal", [b"CHARSET AUTO"], b"\x1b[3;1R\x1b[3;2R", 0.0, True),
        ("AUTO, a code-page-437 terminal", [b"CHARSET AUTO"], b"\x1b[3;1R\x1b[3;3R", 0.0, False),
        ("AUTO, a silent terminal", [b"CHARSET AUTO"], None, 0.0, False),
        ("AUTO, answers that come late", [b"CHARSET AUTO"], b"\x1b[3;1R\x1b[3;2R", 0.6, False),
    ]
    for what, ctl, answer, delay, utf8 in cases:
        asked, received, wall, rc, err = visit_with_charset(ctl, answer, delay, letters=True)
        rip = received.find(b"\x1b[!")
        ask = received.find(b"\x1b[0m\r\x1b[6n\xc3\xa9\x1b[6n")
        saved = wall[-2] if len(wall) >= 2 else b""
        ok = (rc == 0 and 0 <= rip < ask and utf8_frames(received) == utf8 and
              saved.endswith(b"Caf\x82") and b"[3;" not in saved)
        check(ok, f"{what}: exit {rc}, asked after the RIP check, UTF-8 {utf8_frames(received)}, "
                  f"wall line {saved!r} {err!r}")

    # Without AUTO the caller receives exactly what it did before: no
    # question, the RIP query followed at once by the line end of the RIP
    # check, and the same bytes whatever the terminal would answer.
    for ctl, utf8 in (([], False), ([b"CHARSET CP437"], False), ([b"CHARSET UTF8"], True)):
        _, received, wall, rc, _ = visit_with_charset(ctl, None)
        check(rc == 0 and b"\x1b[6n" not in received and b"\xc3\xa9\x1b" not in received and
              received.startswith(b"\x1b[0;30m\r\n\x1b[!\r\n") and b"\x1b[0m\r" not in received and
              utf8_frames(received) == utf8 and wall[-2].endswith(b"Caf."),
              f"{ctl or 'no CHARSET'}: no question, frames in UTF-8 {utf8}, letters off gives {wall[-2][-4:]!r}")


early_ends()
session_ends()
unix_line_ends()
closed_descriptors()
another_user()
charset_detection()
sys.exit(1 if failures else 0)
