#!/usr/bin/python3
"""The sysop's look at a door directory (--check), the door directory by
name (--dir), and the door run as another user than the owner of its
directory, as a root "BBS" starts it (setpriv).

  door_check_driver.py DOOR_PROGRAM SOURCE_DIR

Prints one line per case; exit status 1 when one failed.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_visit  # noqa: E402
from door_visit import make_door_dir, crlf  # noqa: E402

BIN, SRC = sys.argv[1], sys.argv[2]
failures = []
NOBODY = 65534
AS_NOBODY = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def env(**extra):
    e = {k: v for k, v in os.environ.items() if not k.startswith("SCRAWLMARK_")}
    e["SCRAWLMARK_HEADLESS"] = "1"
    e.update(extra)
    return e


def run(args, cwd, prefix=(), timeout=10, **extra):
    start = time.monotonic()
    p = subprocess.run([*prefix, BIN, *args], cwd=cwd, env=env(**extra), stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=timeout)
    return p.returncode, p.stdout.decode(), p.stderr.decode(), time.monotonic() - start


def scratch():
    d = tempfile.mkdtemp(prefix="scrawl-check-")
    os.chmod(d, 0o755)  # the other user must reach what is in it
    return d


def good_and_broken():
    top = scratch()
    good = os.path.join(top, "good")
    make_door_dir(good, SRC, ctl=["BBSTYPE DOORSYS", "ERRORLOG logs/door.log", "EXPORT html www/wall.html"], drop={})
    os.mkdir(os.path.join(good, "logs"))
    os.mkdir(os.path.join(good, "www"))
    rc, out, err, _ = run(["--check", "/N2"], good)
    lines = out.splitlines()
    check(rc == 0 and lines == [
        f"note: reads the control file {good}/Scrawlmk.ctl",
        f"note: the drop file: no file {good}/DOOR.SYS now (the BBS writes it for each call)",
        "ok"] and err == "", f"a good directory, between calls: exit {rc}, {out!r} {err!r}")

    # The drop file a node gets, after /P and /N: DORINFO2.DEF in nodes/2.
    os.makedirs(os.path.join(good, "nodes", "2"))
    with open(os.path.join(good, "Scrawlmk.ctl"), "wb") as f:
        f.write(crlf(["BBSTYPE RBBS"]))
    with open(os.path.join(good, "nodes", "2", "DORINFO2.DEF"), "wb") as f:
        f.write(crlf(["BBS", "ORLAN", "VESKER", "COM1", "38400 BAUD,N,8,1", "0", "JOHN", "SMITH", "X", "1", "10",
                      "30"]))
    rc, out, _, _ = run(["--check", "/N2", "/P" + os.path.join(good, "nodes", "2")], good)
    check(rc == 0 and f"note: the drop file {good}/nodes/2/DORINFO2.DEF is there and can be read\n" in out and
          out.endswith("\nok\n"), f"the node's own drop file: exit {rc}, {out!r}")

    # Everything that can be wrong at once, a FIFO in the wall's place among
    # it: one line each, "not ok" at the end, exit 78, and no wait.
    broken = os.path.join(top, "broken")
    make_door_dir(broken, SRC, ctl=["MAXTIEM 5", "STATUS YES", "BBSTYPE DOORSYS", "ERRORLOG nolog/door.log",
                                    "EXPORT html nowww/wall.html", "EXPORT pdf wall.pdf"], drop={})
    os.remove(os.path.join(broken, "scrawlmk.dat"))
    os.mkfifo(os.path.join(broken, "scrawlmk.dat"))
    os.remove(os.path.join(broken, "ansi.dat"))
    os.mkdir(os.path.join(broken, "DOOR.SYS"))
    rc, out, err, took = run(["--check"], broken, SCRAWLMARK_COM1="serial:x", SCRAWLMARK_CHARSET="latin1")
    want = [
        f"note: reads the control file {broken}/Scrawlmk.ctl",
        f"note: MAXTIEM in line 1 of {broken}/Scrawlmk.ctl is not a key the door knows; the line is ignored",
        f"problem: Invalid parameter: STATUS YES in line 2 of {broken}/Scrawlmk.ctl (STATUS takes ON or OFF)",
        "note: SCRAWLMARK_CHARSET=latin1 is not cp437, utf8 or auto; the door ignores it",
        f"problem: the drop file: {broken}/DOOR.SYS is not a regular file (a link, FIFO, device or directory "
        "stands there)",
        f"problem: the wall: {broken}/scrawlmk.dat is not a regular file",
        f"problem: the screen file: no file {broken}/ansi.dat",
        f"problem: EXPORT HTML nowww/wall.html: no directory {broken}/nowww",
        "problem: EXPORT PDF wall.pdf: unknown format PDF",
        f"problem: the error log nolog/door.log cannot be written: no directory {broken}/nolog",
        "problem: SCRAWLMARK_COM1=serial:x: not a line the door knows (use stdio, telnet:HOST:PORT, socket:FD, "
        "telnet-socket:FD or tty:PATH)",
        "not ok: 8 problems",
    ]
    check(rc == 78 and out.splitlines() == want and took < 5,
          f"a broken directory: exit {rc} in {took:.1f} s, {out!r}")

    # No control file: the directory looked in is named.
    empty = os.path.join(top, "empty")
    os.mkdir(empty)
    rc, out, _, _ = run(["--check"], empty)
    check(rc == 78 and out.splitlines()[0] == f"problem: Configuration file, Scrawlmk.ctl, is missing! (looked in "
          f"{empty} for Scrawlmk.ctl and lintel.ctl)", f"no control file: exit {rc}, {out!r}")

    # An export onto one of the door's own files, which every save refuses.
    own = os.path.join(top, "own")
    make_door_dir(own, SRC, ctl=["BBSTYPE LOCAL", "EXPORT text scrawlmk.log"])
    rc, out, _, _ = run(["--check"], own)
    check(rc == 78 and "problem: EXPORT TEXT scrawlmk.log: that is the door's own file scrawlmk.log\n" in out,
          f"an export onto the door's log: exit {rc}, {out!r}")
    return top, good, empty


def by_name(top, good, empty):
    # --dir runs the commands and the door in the directory, from anywhere.
    rc, out, err, _ = run(["--wall-list", "--dir", good], empty)
    check(rc == 0 and out.startswith(" 1  ") and len(out.splitlines()) == 13, f"--wall-list --dir: {rc} {err!r}")
    rc, out, _, _ = run(["--dir=" + good, "--check", "/N2"], "/")
    check(rc == 0 and out.endswith("\nok\n"), f"--dir= before --check: exit {rc}, {out!r}")
    rc, _, err, _ = run(["--wall-list"], empty)
    check(rc == 2 and err == f"scrawlmark: Runtime error 2: File not found (scrawlmk.dat in {empty})\n",
          f"--wall-list elsewhere names the directory: {rc} {err!r}")
    rc, _, err, _ = run(["--dir", empty, "/N3"], good)
    check(rc == 104 and err == "scrawlmark: node 3: ERROR: Configuration file, Scrawlmk.ctl, is missing!: looked "
          f"in {empty} for Scrawlmk.ctl and lintel.ctl\n", f"the door with --dir of an empty directory: {rc} {err!r}")
    rc, _, err, _ = run(["--dir", os.path.join(top, "nowhere"), "--wall-list"], good)
    check(rc == 78 and err == f"scrawlmark: --dir {top}/nowhere: no directory {top}/nowhere\n",
          f"--dir of a missing directory: {rc} {err!r}")
    rc, _, err, _ = run(["--wall-list", "--dir"], good)
    check(rc == 2 and err.startswith("scrawlmark: --dir takes a directory"), f"--dir alone: {rc} {err!r}")


def local_sessions(top):
    # DOOR.SYS saying COM0: asks for a local session; headless, nobody can
    # answer, and the report says whose request it was.
    d = os.path.join(top, "com0")
    make_door_dir(d, SRC, drop={"DOOR.SYS": door_visit.door_sys(port="COM0:")})
    rc, _, err, _ = run(["/N5"], d)
    check(rc == 0 and err == "scrawlmark: node 5: The drop file DOOR.SYS asked for a local session, and there is "
          "no local keyboard; returning to BBS. (caller JOHN SMITH)\n", f"DOOR.SYS COM0: {rc} {err!r}")
    with open(os.path.join(d, "Scrawlmk.ctl"), "wb") as f:
        f.write(crlf(["BBSTYPE LOCAL"]))
    rc, _, err, _ = run([], d)
    check(rc == 0 and "No local keyboard to answer the local log-on that BBSTYPE LOCAL asks for" in err,
          f"BBSTYPE LOCAL headless: {rc} {err!r}")


def as_another_user(top):
    if os.geteuid() != 0 or shutil.which("setpriv") is None:
        print("skip the door as another user: needs root and setpriv")
        return
    # The door directory is root's; the BBS starts the door as nobody.
    d = os.path.join(top, "roots")
    make_door_dir(d, SRC)
    rc, out, _, _ = run(["--check"], d, prefix=AS_NOBODY)
    problems = [l for l in out.splitlines() if l.startswith("problem: ")]
    check(rc == 78 and problems == [
        f"problem: the wall: {d}/scrawlmk.dat cannot be written by this user (uid {NOBODY})",
        f"problem: the log: {d}/scrawlmk.log cannot be written by this user (uid {NOBODY})",
        f"problem: the wall's directory: {d} cannot be written by this user (uid {NOBODY})"],
        f"--check as another user: exit {rc}, {out!r}")

    # The visit tells the same before the caller spends any time, and goes
    # on: the wall is shown, and Y ends it as it always did, with run-time
    # error 5 at the edit screen's opening of the wall.
    # (Read from the error log: a pipe of root's may refuse the reopen that
    # the report on standard error makes.)
    logs = os.path.join(top, "logs")
    os.mkdir(logs)
    os.chown(logs, NOBODY, NOBODY)
    door = door_visit.Door(BIN, d, prefix=AS_NOBODY, env={"SCRAWLMARK_ERRORLOG": os.path.join(logs, "door.log")})
    door.reach_wall()
    door.send(b"y")
    rc, _ = door.finish()
    err = "".join(l[20:] for l in open(os.path.join(logs, "door.log")).read().splitlines(keepends=True))
    check(rc == 5 and err.startswith(
        f"scrawlmark: node 1: a save would fail: the wall: {d}/scrawlmk.dat cannot be written by this user (uid "
        f"{NOBODY})\nscrawlmark: node 1: a save would fail: the log: ") and "Runtime error 5" in err,
        f"a visit as another user: exit {rc}, {err!r}")

    # A wall shared through the sysop's link: the lock beside the real wall
    # is checked, here root's and read-only while the rest is nobody's.
    shared = os.path.join(top, "shared")
    os.mkdir(shared)
    node = os.path.join(top, "node")
    make_door_dir(node, SRC)
    os.rename(os.path.join(node, "scrawlmk.dat"), os.path.join(shared, "scrawlmk.dat"))
    os.symlink(os.path.join(shared, "scrawlmk.dat"), os.path.join(node, "scrawlmk.dat"))
    open(os.path.join(shared, "scrawlmk.lck"), "w").close()
    for p in (shared, os.path.join(shared, "scrawlmk.dat"), node, os.path.join(node, "scrawlmk.log")):
        os.chown(p, NOBODY, NOBODY)
    rc, out, _, _ = run(["--check"], node, prefix=AS_NOBODY)
    problems = [l for l in out.splitlines() if l.startswith("problem: ")]
    check(rc == 78 and problems == [
        f"problem: the wall's lock: {shared}/scrawlmk.lck cannot be written by this user (uid {NOBODY})"],
        f"the shared wall's lock: exit {rc}, {out!r}")
    os.chown(os.path.join(shared, "scrawlmk.lck"), NOBODY, NOBODY)
    rc, out, _, _ = run(["--check"], node, prefix=AS_NOBODY)
    check(rc == 0 and out.endswith("\nok\n"), f"the shared wall, all nobody's: exit {rc}, {out!r}")


top, good, empty = good_and_broken()
by_name(top, good, empty)
local_sessions(top)
as_another_user(top)
shutil.rmtree(top)
sys.exit(1 if failures else 0)
