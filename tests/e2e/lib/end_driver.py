#!/usr/bin/python3
"""Every way the door ends, one table: what ends it, and then its exit code,
the line on standard error, the same line in the error log, and what the
sysop's screen shows at the end.

    end_driver.py DOOR_BINARY SOURCE_DIR [--only TEXT]

Each case runs the real door in a fresh door directory inside a private
tmux server (the sysop's 80x25 screen; its alternate screen off, so that
the last screen stays after the door has gone), standard error into a file,
ERRORLOG set in the control file. The caller, where there is one, is a
telnet client on the loopback address that answers nothing. Cases run side
by side; one line per case, exit status 1 when one failed."""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_visit  # noqa: E402

STAMP = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d "
CARRIER = r"Carrier Dropped, returning to BBS\."
CALLER = r" \(caller JOHN SMITH\)"


class Failure(Exception):
    pass


class Door:
    """The door in its own tmux server, its caller on telnet."""

    def __init__(self, binary, d, args=(), env=None, telnet=True):
        self.d = d
        self.name = "scrawl-end-%d-%s" % (os.getpid(), os.path.basename(d))
        self.port = door_visit.free_port() if telnet else None
        conf = os.path.join(d, ".tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g status off\nset -g remain-on-exit on\nset -g history-limit 100\n"
                    "set -g alternate-screen off\n")
        settings = dict(env or {})
        if telnet:
            settings.setdefault("SCRAWLMARK_COM1", "telnet:127.0.0.1:%d" % self.port)
        exports = " ".join("%s=%s" % (k, shquote(v)) for k, v in settings.items())
        inner = "echo $$ > .pid; exec env %s %s %s 2> .stderr" % (
            exports, shquote(binary), " ".join(shquote(a) for a in args))
        command = "sh -c %s; echo $? > .exit-code" % shquote(inner)
        subprocess.run(["tmux", "-L", self.name, "-f", conf, "new-session", "-d", "-x", "80", "-y", "25",
                        "-c", d, command], check=True)
        self.sock = None
        self.received = b""

    def pid(self):
        path = os.path.join(self.d, ".pid")
        end = time.monotonic() + 10
        while time.monotonic() < end:
            if os.path.exists(path) and open(path).read().strip():
                return int(open(path).read())
            time.sleep(0.02)
        raise Failure("the door did not start")

    def connect(self):
        self.sock = door_visit.connect_when_listening(self.port)

    def read_until(self, marker, timeout=15, count=1):
        """Reads until the marker came (count times)."""
        end = time.monotonic() + timeout
        self.sock.settimeout(0.2)
        while self.received.count(marker) < count:
            if time.monotonic() > end:
                raise Failure("the caller never got %r" % marker)
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                continue
            if not chunk:
                raise Failure("the line closed before %r" % marker)
            self.received += chunk

    def send(self, data):
        self.sock.sendall(data)

    def hang_up(self):
        self.sock.close()
        self.sock = None

    def signal(self, sig):
        os.kill(self.pid(), sig)

    def keys(self, *keys):
        subprocess.run(["tmux", "-L", self.name, "send-keys", *keys], check=True)

    def screen(self):
        # From a few lines of history on: when the door has gone, the line
        # tmux adds under its last screen scrolls the top row away.
        return subprocess.run(["tmux", "-L", self.name, "capture-pane", "-p", "-S", "-5"], capture_output=True,
                              text=True).stdout

    def wait_screen(self, pattern, timeout=15):
        end = time.monotonic() + timeout
        while not re.search(pattern, self.screen(), re.M):
            if time.monotonic() > end:
                raise Failure("the sysop's screen never showed %r:\n%s" % (pattern, self.screen()))
            time.sleep(0.05)

    def wait_exit(self, timeout=20):
        path = os.path.join(self.d, ".exit-code")
        end = time.monotonic() + timeout
        while not (os.path.exists(path) and open(path).read().strip()):
            if time.monotonic() > end:
                raise Failure("the door did not end")
            time.sleep(0.05)
        return int(open(path).read())

    def stop(self):
        if self.sock is not None:
            self.sock.close()
        subprocess.run(["tmux", "-L", self.name, "kill-server"], capture_output=True)


def shquote(text):
    return "'" + str(text).replace("'", "'\\''") + "'"


def big_section(d):
    """Section 1 of 256 KiB: far more than the line, the socket and the
    driver's ring hold for a caller who does not read."""
    with open(os.path.join(d, "ansi.dat"), "wb") as f:
        line = b"1" + b"x" * 78 + b"\r\n"
        for _ in range((256 << 10) // len(line)):
            f.write(line)
        f.write(b"2edit\r\n3closing\r\n")


def connect(door):
    door.connect()


def at_wall(door):
    door.connect()
    door.read_until(door_visit.WALL_PROMPT)


# What each trigger does to the running door. Each returns only when the
# trigger has been pulled.
def hang_up_at_wall(door):
    at_wall(door)
    door.hang_up()


def signal_at_wall(sig):
    def trigger(door):
        at_wall(door)
        door.signal(sig)
    return trigger


def signal_in_answer_pause(sig):
    """The caller answers S and the signal comes in the 444 ms the answer
    stays in view, before the save."""
    def trigger(door):
        at_wall(door)
        door.send(b"y")
        door.read_until(door_visit.EDIT_LINE)
        door.send(b"kept before the end\r")
        door.read_until(door_visit.SAVE_PROMPT)
        door.send(b"s")
        time.sleep(0.15)
        door.signal(sig)
    return trigger


def in_section(then, reading=True):
    """The caller is in the middle of section 1 (reading it, or stopped
    reading it) when it hangs up or the door gets a signal."""
    def trigger(door):
        door.connect()
        door.read_until(b"x" * 78, count=60)
        if not reading:
            time.sleep(1.5)
        if then == "hang-up":
            door.hang_up()
        else:
            door.signal(getattr(signal, then))
    return trigger


def eject_at_wall(door):
    at_wall(door)
    door.wait_screen(r"JOHN SMITH")
    door.keys("F10")


def local_signal_at_wall(door):
    door.wait_screen(r"Please enter your name")
    door.keys("-l", "Ann Local")
    door.keys("Enter")
    door.wait_screen(r"Ann Local|ANN LOCAL")
    time.sleep(0.5)
    door.signal(signal.SIGTERM)


def local_signal_at_logon(door):
    door.wait_screen(r"Please enter your name")
    door.signal(signal.SIGHUP)


def nothing(door):
    pass


def door_sys(minutes="30"):
    return door_visit.door_sys(minutes=minutes, graphics="RIP")


BASE_CTL = ["BBSTYPE DOORSYS", "STATUS ON", "ERRORLOG errors.log"]

# (what ends it, control file, drop files, setup, arguments, environment,
#  trigger, exit code, standard error's line, the sysop's screen, expect a
#  saved line)
#  A control file of None is the usual one; a drop file of None the usual
#  DOOR.SYS. The standard error pattern is one whole line after
#  "scrawlmark: "; the screen pattern a line of the final screen.
CASES = [
    # The visit's start tells first that a save would fail.
    ("run-time error: the wall is missing", None, None, "no wall", (), {}, connect, 2,
     r"node 1: a save would fail: the wall: no file .*/scrawlmk\.dat\nscrawlmark: node 1: Runtime error 2: File not "
     r"found \(scrawlmk\.dat in .*\)" + CALLER, None, False),
    # Configuration errors: exit code 78; standard error and the log say
    # what and where, the sysop's screen keeps the short text.
    ("configuration error: a bad BBSTYPE", ["ERRORLOG errors.log", "BBSTYPE DOORSYSS"], None, None, ("/N2",), {},
     nothing, 78, r"node 2: ERROR: Invalid parameter: BBSTYPE DOORSYSS in line 2 of .*/Scrawlmk\.ctl \(.*\)",
     r"^ERROR: Invalid parameter$", False),
    ("configuration error: no drop file", None, {}, None, ("/N3",), {}, nothing, 78,
     r"node 3: ERROR: Cannot load DOOR\.SYS: no file .*/DOOR\.SYS", r"^ERROR: Cannot load DOOR\.SYS$", False),
    ("configuration error: a line setting", None, None, None, (), {"SCRAWLMARK_COM1": "tcp:2323"}, nothing, 78,
     r'node 1: ERROR: SCRAWLMARK_COM1=tcp:2323: not a line the door knows \(.*\)',
     r'^ERROR: SCRAWLMARK_COM1=tcp:2323: not a line', False),
    ("no control file", False, None, None, (), {}, nothing, 104,
     r"node 1: ERROR: Configuration file, Scrawlmk\.ctl, is missing!: looked in .*",
     r"^ERROR: Configuration file, Scrawlmk\.ctl, is missing!$", False),
    ("hang-up at the wall", None, None, None, (), {}, hang_up_at_wall, 0, r"node 1: " + CARRIER + CALLER,
     "^" + CARRIER, False),
    ("SIGTERM at the wall", None, None, None, ("/N4",), {}, signal_at_wall(signal.SIGTERM), 0,
     r"node 4: " + CARRIER + CALLER, "^" + CARRIER, False),
    ("SIGHUP in the pause after Save", None, None, None, (), {}, signal_in_answer_pause(signal.SIGHUP), 0,
     r"node 1: " + CARRIER + CALLER, "^" + CARRIER, True),
    ("SIGTERM in the pause after Save", None, None, None, (), {}, signal_in_answer_pause(signal.SIGTERM), 0,
     r"node 1: " + CARRIER + CALLER, "^" + CARRIER, True),
    ("hang-up in a long section", None, None, "big section", (), {}, in_section("hang-up"), 0,
     r"node 1: " + CARRIER + CALLER, "^" + CARRIER, False),
    ("SIGHUP in a long section", None, None, "big section", (), {}, in_section("SIGHUP"), 0,
     r"node 1: " + CARRIER + CALLER, "^" + CARRIER, False),
    ("hang-up in a long section, FOSSIL", BASE_CTL + ["FOSSIL"], None, "big section", (), {},
     in_section("hang-up"), 0, r"node 1: " + CARRIER + CALLER, "^" + CARRIER, False),
    ("hang-up in a long section the caller stopped reading", None, None, "big section", (), {},
     in_section("hang-up", reading=False), 0, r"node 1: " + CARRIER + CALLER, "^" + CARRIER, False),
    ("time limit", None, {"DOOR.SYS": door_sys(minutes="0")}, None, (), {}, connect, 0,
     r"node 1: Time limit reached, returning to BBS\." + CALLER, None, False),
    ("inactivity", BASE_CTL + ["INACTIVITY 1"], None, None, (), {}, at_wall, 0,
     r"node 1: Inactivity limit of 1 minutes reached, returning to BBS\." + CALLER, None, False),
    ("the sysop's F10", None, None, None, (), {}, eject_at_wall, 0,
     r"node 1: The sysop ejected the caller, returning to BBS\." + CALLER,
     r"The SYSOP has terminated the game and is returning you to the BBS!", False),
    ("SIGTERM in a local session", ["BBSTYPE LOCAL", "ERRORLOG errors.log"], {}, None, (), {},
     local_signal_at_wall, 0, r"node 1: Hang-up or stop signal, returning to BBS\. \(caller ANN LOCAL\)",
     r"^Hang-up or stop signal, returning to BBS\.", False),
    ("SIGHUP at the local log-on", ["BBSTYPE LOCAL", "ERRORLOG errors.log"], {}, None, (), {},
     local_signal_at_logon, 0, r"node 1: Hang-up or stop signal at the local log-on, returning to BBS\.",
     r"^Hang-up or stop signal at the local log-on, returning to BBS\.", False),
    ("a sysop's command: --wall-list without a wall", None, None, "no wall", ("--wall-list",), {}, nothing, 2,
     r"Runtime error 2: File not found \(scrawlmk\.dat in .*\)", None, False),
]


def run_case(binary, src, base, i, case):
    (what, ctl, drop, setup, args, env, trigger, code, err_pattern, screen_pattern, saved) = case
    d = os.path.join(base, "case%02d" % i)
    door_visit.make_door_dir(d, src, ctl=BASE_CTL if ctl is None else ctl,
                             drop=({"DOOR.SYS": door_sys()} if drop is None else drop))
    if setup == "no wall":
        os.remove(os.path.join(d, "scrawlmk.dat"))
    elif setup == "big section":
        big_section(d)
    telnet = not (ctl and "BBSTYPE LOCAL" in ctl) and "--wall-list" not in args
    door = Door(binary, d, args, env, telnet=telnet)
    try:
        trigger(door)
        status = door.wait_exit(90 if "INACTIVITY 1" in (ctl or []) else 20)
        screen = door.screen()
    finally:
        door.stop()
    err = open(os.path.join(d, ".stderr"), encoding="utf-8", errors="replace").read()
    problems = []
    if status != code:
        problems.append("exit code %d, expected %d" % (status, code))
    if re.fullmatch("scrawlmark: " + err_pattern + "\n", err) is None:
        problems.append("standard error %r" % err)
    log_path = os.path.join(d, "errors.log")
    log = open(log_path, encoding="utf-8", errors="replace").read() if os.path.exists(log_path) else ""
    # The error log is known once the control file's line is read; the
    # sysop's command reads it only where it needs the control file.
    log_expected = ctl is not False and "--wall-list" not in args and "SCRAWLMARK_COM1" not in env
    # Each line of the log has its date and time.
    log_pattern = STAMP + ("scrawlmark: " + err_pattern).replace("\\nscrawlmark: ", "\\n" + STAMP + "scrawlmark: ")
    if log_expected and re.fullmatch(log_pattern + "\n", log) is None:
        problems.append("error log %r" % log)
    if screen_pattern is not None and re.search(screen_pattern, screen, re.M) is None:
        problems.append("the sysop's screen does not show %r:\n%s" % (screen_pattern, screen))
    if screen_pattern is None and re.search(CARRIER, screen):
        problems.append("the sysop's screen shows a hang-up:\n%s" % screen)
    wall_path = os.path.join(d, "scrawlmk.dat")
    wall = open(wall_path, "rb").read() if os.path.exists(wall_path) else b""
    if saved != (b"kept before the end" in wall):
        problems.append("the line %s saved" % ("was not" if saved else "was"))
    if problems:
        raise Failure("; ".join(problems))


def main():
    a = door_visit.table_arguments()
    binary, src = a.binary, a.src
    base = tempfile.mkdtemp(prefix="scrawl-ends-")
    errors = {}
    picked = [(i, c) for i, c in enumerate(CASES) if a.only in c[0]]

    def one(i, case):
        try:
            run_case(binary, src, base, i, case)
        except (Failure, OSError, subprocess.SubprocessError) as e:
            errors[i] = str(e)

    door_visit.side_by_side(picked, one)
    for i, c in picked:
        print(("FAIL %s: %s" % (c[0], errors[i])) if i in errors else ("PASS " + c[0]))
    if errors:
        print("door directories kept in " + base)
        return 1
    shutil.rmtree(base)
    return 0


if __name__ == "__main__":
    sys.exit(main())
