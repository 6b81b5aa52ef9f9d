"""One wall across two BBSes, end to end: two sysop systems on this machine,
each with Debian's crashmail (the tosser) and binkd (the mailer) and a door
directory as its point, run inside a private network namespace (the shell
script makes it). Nothing of the door's own exchange is stood in for: the
door writes its packets to the tosser's inbound, the tosser routes them, the
mailers carry them over binkp on the loopback, the other tosser leaves them
for the other door as a point's held mail.

    A: node 21:1/100, door 21:1/100.1     B: node 21:1/200, door 21:1/200.1

Tosses of one system are spaced 1.1 s (the tosser names its packets by the
second). Every phase checks what callers and the sysop would see: the walls,
the logs, the reports, the tosser's directories."""
import argparse
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_visit import Door, RETURNING, WALL_PROMPT, crlf, door_sys, make_door_dir  # noqa: E402

AREA = "SCRAWL_WALL"
TOSS_GAP = 1.1
# The door B's daily limit per origin: the kill phase's flood from door A
# must stop there.
B_LIMIT = 12


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def ok(message):
    print("PASS " + message)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def dos_lines(data):
    if not data:
        return []
    return data.split(b"\r\n")[:-1] if data.endswith(b"\r\n") else data.split(b"\r\n")


def whole_packet(data):
    """The messages' texts of a whole type 2 packet; None for anything cut."""
    if len(data) < 58 + 2 or struct.unpack_from("<H", data, 18)[0] != 2:
        return None
    at, texts = 58, []
    while True:
        if at + 2 > len(data):
            return None
        kind = struct.unpack_from("<H", data, at)[0]
        if kind == 0:
            return texts
        if kind != 2 or at + 14 + 20 > len(data):
            return None
        at += 14 + 20
        fields = []
        for _ in range(4):
            end = data.find(b"\0", at)
            if end < 0:
                return None
            fields.append(data[at:end])
            at = end + 1
        texts.append(fields[3])


class System:
    """One BBS: its tosser's and mailer's directories and configuration,
    and its door directory as the node's point 1."""

    def __init__(self, base, name, node, port, peer, limit):
        self.name = name
        self.root = os.path.join(base, name)
        self.node = "21:1/%d" % node
        self.point = self.node + ".1"
        self.net_node = "%04x%04x" % (1, node)
        self.password = "Pw" + name.upper() + "door"  # 7 characters, mixed case
        for d in ("inbound", "outbound", "packets", "tmp", "create", "tmpin", "bad"):
            os.makedirs(os.path.join(self.root, d))
        self.inbound = os.path.join(self.root, "inbound")
        self.outbound = os.path.join(self.root, "outbound")
        self.packets = os.path.join(self.root, "packets")
        self.point_dir = os.path.join(self.outbound, self.net_node + ".pnt")
        self.prefs = os.path.join(self.root, "crashmail.prefs")
        self.binkd_conf = os.path.join(self.root, "binkd.conf")
        self.last_toss = 0.0
        self.port = port
        self.peer = peer
        r = self.root
        with open(self.prefs, "w") as f:
            f.write("\n".join([
                'SYSOP "Sysop %s"' % name.upper(),
                'LOGFILE "%s/crashmail.log"' % r,
                "LOGLEVEL 3",
                'DUPEFILE "%s/dupes" 10000' % r,
                "DUPEMODE KILL",
                "DEFAULTZONE 21",
                'INBOUND "%s"' % self.inbound,
                'OUTBOUND "%s"' % self.outbound,
                'TEMPDIR "%s/tmp"' % r,
                'CREATEPKTDIR "%s/create"' % r,
                'PACKETDIR "%s"' % self.packets,
                'STATSFILE "%s/stats"' % r,
                "AKA %s.0" % self.node,
                'DOMAIN "fidonet"',
                # The door's link: its packet password, no packer, mail on hold.
                'NODE %s "" "%s" HOLD' % (self.point, self.password.upper()),
                'NODE %s.0 "" "LINKPW"' % peer,
                'AREA "BAD" %s.0 MSG "%s/bad"' % (self.node, r),
                'AREA "%s" %s.0' % (AREA, self.node),
                "EXPORT %s %s.0" % (self.point, peer),
                ""]))
        self.door = os.path.join(base, "door" + name)
        self.errors = os.path.join(self.door, "errors.log")
        ctl = ["BBSTYPE DOORSYS", "STATUS OFF", "MAXTIME 60", "BBSNAME The %s Den" % name.upper(),
               "ERRORLOG " + self.errors,
               "ECHOAREA " + AREA.lower(),
               "ECHOADDRESS " + self.point,
               "ECHOPASSWORD " + self.password,
               "ECHOINBOUND " + self.inbound,
               "ECHOOUTBOUND " + self.outbound,
               "ECHOORIGIN Door %s, on the wall" % name.upper(),
               "ECHOLIMIT %d" % limit]
        make_door_dir(self.door, SRC, ctl=ctl, wall_lines=["`7seed %s %d" % (name, i) for i in range(13)])
        with open(self.binkd_conf, "w") as f:
            f.write("\n".join([
                "domain fidonet %s 21" % self.outbound,
                "address %s@fidonet" % self.node,
                'sysname "System %s"' % name.upper(),
                'sysop "Sysop %s"' % name.upper(),
                'location "Test"',
                "nodeinfo 115200,TCP,BINKP",
                "iport %d" % port,
                "inbound %s" % self.inbound,
                "inbound-nonsecure %s/tmpin" % r,
                "temp-inbound %s/tmpin" % r,
                "log %s/binkd.log" % r,
                "loglevel 4",
                "conlog 0",
                "pid-file %s/binkd.pid" % r,
                # Held mail only for a caller who gives the node's password.
                "send-if-pwd",
                ""]))

    def add_binkd_node(self, other):
        with open(self.binkd_conf, "a") as f:
            f.write("node %s@fidonet 127.0.0.1:%d LINKPW\n" % (other.node, other.port))

    def toss(self):
        wait = self.last_toss + TOSS_GAP - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        r = subprocess.run(["crashmail", "SETTINGS", self.prefs, "TOSS"], capture_output=True, timeout=30)
        self.last_toss = time.monotonic()
        if r.returncode != 0:
            fail("crashmail on %s: %s" % (self.name, r.stdout.decode(errors="replace")[-500:]))
        bad = [n for n in os.listdir(self.inbound) if n.lower().endswith(".bad")]
        if bad:
            fail("crashmail on %s found bad packets in its inbound: %s" % (self.name, bad))

    def door_toss(self, expect=(0,)):
        r = subprocess.run([BIN, "--echo-toss"], cwd=self.door, capture_output=True, timeout=30)
        if r.returncode not in expect:
            fail("--echo-toss at %s gave %d: %s%s" % (self.name, r.returncode, r.stdout.decode(), r.stderr.decode()))
        return r

    def wall(self):
        return dos_lines(read(os.path.join(self.door, "scrawlmk.dat")))

    def log(self):
        return read(os.path.join(self.door, "scrawlmk.log"))

    def texts_logged(self, text):
        """How many log entries carry exactly this text as their typed line."""
        lines = dos_lines(self.log())
        return sum(1 for i in range(1, len(lines), 3) if lines[i] == text)

    def reports(self):
        return read(self.errors).decode("utf-8", "replace") if os.path.exists(self.errors) else ""


def carry(a, b):
    """A's mailer calls B's: what each holds for the other goes across."""
    r = subprocess.run(["binkd", "-p", "-P", b.node + "@fidonet", a.binkd_conf], capture_output=True, timeout=30)
    if r.returncode != 0:
        fail("binkd poll: %s" % r.stdout.decode(errors="replace")[-500:])


def cycle(a, b):
    """One round of the sysops' mail: both toss, the mailers meet, both toss."""
    a.toss()
    b.toss()
    carry(a, b)
    a.toss()
    b.toss()


def visit(system, first, last, saves=(), as_user=None, prefix=(), node=1):
    """A caller's whole visit on a node: sees the wall, saves the lines,
    leaves. Each node has its own drop-file directory, as under a BBS.
    Returns the door's output and stderr."""
    drop_dir = os.path.join(system.door, "node%d" % node)
    os.makedirs(drop_dir, exist_ok=True)
    os.chmod(drop_dir, 0o755)
    with open(os.path.join(drop_dir, "DOOR.SYS"), "wb") as f:
        f.write(door_sys(first + " " + last))
    if as_user is not None:
        prefix = ("setpriv", "--reuid=%d" % as_user, "--regid=%d" % as_user, "--clear-groups")
    d = Door(BIN, system.door, prefix=prefix, args=("/N%d" % node, "/P" + drop_dir))
    at = d.reach_wall()
    for text in saves:
        at = d.type_line(text, at)
        d.send(b"s")
        at = d.wait_for(WALL_PROMPT, at)
    d.send(b"n")
    d.wait_for(RETURNING, at)
    d.send(b"\r")
    status, _ = d.finish()
    if status != 0:
        fail("a visit at %s ended with %s: %s" % (system.name, status, d.stderr.decode(errors="replace")))
    return bytes(d.out), d.stderr


def until(check, what, a, b, rounds=8):
    for _ in range(rounds):
        if check():
            return
        cycle(a, b)
        a.door_toss()
        b.door_toss()
    if not check():
        fail(what() if callable(what) else what)


def main():
    base = tempfile.mkdtemp(prefix="scrawl-shared-")
    os.chmod(base, 0o755)
    a = System(base, "a", 100, 24554, "21:1/200", 20)
    b = System(base, "b", 200, 24555, "21:1/100", B_LIMIT)
    a.add_binkd_node(b)
    b.add_binkd_node(a)
    server = subprocess.Popen(["binkd", "-s", b.binkd_conf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        run(base, a, b)
    finally:
        server.send_signal(signal.SIGTERM)
        server.wait(10)
    shutil.rmtree(base, ignore_errors=True)


def run(base, a, b):
    started = time.monotonic()
    saved = os.path.join(base, "saved")
    os.makedirs(saved)

    # A caller at A saves a line; it reaches B's wall at B's next visit, in
    # the very form and colour it has at A.
    visit(a, "JOHN", "SMITH", [b"Hello from A `9blue"])
    sent = [n for n in os.listdir(a.inbound) if re.fullmatch(r"[0-9a-f]{8}\.pkt", n)]
    if len(sent) != 1:
        fail("door A left %s in the inbound after the save" % os.listdir(a.inbound))
    shutil.copy(os.path.join(a.inbound, sent[0]), os.path.join(saved, "from-door-a.pkt"))
    line_a = a.wall()[-1]
    a.toss()
    carry(a, b)
    b.toss()
    held = os.path.join(b.point_dir, "00000001.hlo")
    if not os.path.exists(held):
        fail("crashmail at B left nothing for door B: %s" % os.listdir(b.outbound))
    for entry in read(held).decode().splitlines():
        shutil.copy(entry.lstrip("^#~-"), os.path.join(saved, "for-door-b.pkt"))
    out, _ = visit(b, "ANN", "OTHER", [b"Reply from B"])
    if b.wall()[-2] != line_a:
        fail("B's wall does not end in A's line %r: %r" % (line_a, b.wall()[-2:]))
    if b"Hello from A " not in out:
        fail("door B's caller did not see A's line")
    lines = dos_lines(b.log())
    if not lines[0].startswith(b"JOHN SMITH" + b" " * 16 + b"21:1/100.1 Door A, on the wall"):
        fail("B's log entry does not carry the origin: %r" % lines[0])
    if os.listdir(b.point_dir) not in ([],):
        fail("door B left its mail behind: %s" % os.listdir(b.point_dir))
    ok("a line saved at A is on B's wall at B's next visit: %r" % line_a)

    line_b = b.wall()[-1]
    b.toss()
    carry(a, b)
    a.toss()
    out, _ = visit(a, "JOHN", "SMITH")
    if a.wall()[-1] != line_b or b"Reply from B" not in out:
        fail("A's wall does not end in B's line %r: %r" % (line_b, a.wall()[-1:]))
    ok("and the reverse: B's line on A's wall: %r" % line_b)

    # Tossed again, the same packets bring nothing twice: the door's own
    # packet at A's tosser, the tosser's packet at door B.
    log_b = b.log()
    shutil.copy(os.path.join(saved, "from-door-a.pkt"), os.path.join(a.inbound, "0badcafe.pkt"))
    cycle(a, b)
    again = os.path.join(b.packets, "again.pkt")
    shutil.copy(os.path.join(saved, "for-door-b.pkt"), again)
    with open(held, "ab") as f:
        f.write(b"^" + again.encode() + b"\r\n")
    r = b.door_toss()
    if b.log() != log_b or b.texts_logged(b"Hello from A `9blue") != 1:
        fail("a packet tossed again brought a line twice: %s" % r.stdout.decode())
    if os.path.exists(again):
        fail("the packet tossed again is still there")
    ok("packets tossed again bring no duplicate (%s)" % r.stdout.decode().strip())

    # Wrong packets for door B: a wrong password, a cut one, one for
    # another point. Each is set aside as .bad with a report.
    good = read(os.path.join(saved, "for-door-b.pkt"))
    wrong_pw = good[:26] + b"WRONGPW\0" + good[34:]
    other_point = good[:52] + struct.pack("<H", 2) + good[54:]
    bad = {"badpass1.pkt": wrong_pw, "truncat1.pkt": good[:len(good) // 2], "otherpt1.pkt": other_point}
    for name, data in bad.items():
        with open(os.path.join(b.packets, name), "wb") as f:
            f.write(data)
        with open(held, "ab") as f:
            f.write(b"^" + os.path.join(b.packets, name).encode() + b"\r\n")
    before = b.reports()
    b.door_toss()
    reports = b.reports()[len(before):]
    for name, data in bad.items():
        stem = os.path.join(b.packets, name[:-4])
        if read(stem + ".bad") != data or name not in reports:
            fail("%s was not set aside as .bad with a report: %s" % (name, reports))
    for why in ("wrong password", "not a whole packet", "addressed to 21:1/200.2"):
        if why not in reports:
            fail("no report says %r: %s" % (why, reports))
    if b.log() != log_b:
        fail("a bad packet reached B's log")
    ok("a wrong password, a cut packet and one for another point are set aside as .bad and reported")

    # The door run as another user, who may not write the tosser's inbound:
    # the line waits in the queue, reported once, and --echo-toss sends it.
    for root, dirs, files in os.walk(a.door):
        for n in dirs + files:
            os.chmod(os.path.join(root, n), 0o777 if n in dirs else 0o666)
    os.chmod(a.door, 0o777)
    # --check says so first, as the door's user sees it.
    check = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", BIN, "--check"],
                           cwd=a.door, capture_output=True, timeout=30)
    if check.returncode != 78 or b"ECHOINBOUND" not in check.stdout:
        fail("--check as the other user did not name the inbound: %d %s" % (check.returncode, check.stdout.decode()))
    check = subprocess.run([BIN, "--check"], cwd=a.door, capture_output=True, timeout=30)
    if check.returncode != 0 or b"the wall is shared in echo SCRAWL_WALL as 21:1/100.1" not in check.stdout:
        fail("--check as the tosser's user: %d %s" % (check.returncode, check.stdout.decode()))
    pkts_before = set(os.listdir(a.inbound))
    _, err = visit(a, "NOBODY", "ELSE", [b"queued while the inbound was shut"], as_user=65534)
    if set(os.listdir(a.inbound)) != pkts_before:
        fail("the door as another user wrote into the inbound")
    queue = dos_lines(read(os.path.join(a.door, "scrawlmk.que")))
    if len(queue) != 1 or a.reports().count("stay queued") != 1:
        fail("the line is not queued with one report: %r %r" % (queue, a.reports()))
    r = a.door_toss()
    if dos_lines(read(os.path.join(a.door, "scrawlmk.que"))) or "1 sent" not in r.stdout.decode():
        fail("--echo-toss did not send the queued line: %s" % r.stdout.decode())
    until(lambda: b.texts_logged(b"queued while the inbound was shut") == 1,
          "the line queued at A never reached B", a, b)
    ok("an inbound the door's user cannot write: --check names it, the line stays queued, --echo-toss sends it")

    # Nodes of both doors save while imports run on both.
    stop = threading.Event()
    errors = []

    def importing():
        try:
            while not stop.is_set():
                cycle(a, b)
                a.door_toss(expect=(0, 75))
                b.door_toss(expect=(0, 75))
        except SystemExit as e:
            errors.append(e)

    mail = threading.Thread(target=importing)
    mail.start()
    callers = []
    texts = {a: [b"node %d of A says hi" % n for n in (1, 2)], b: [b"node %d of B says hi" % n for n in (1, 2)]}
    for system, lines in texts.items():
        for n, text in enumerate(lines):
            callers.append(threading.Thread(target=visit, args=(system, "CALLER", "N%d" % n, [text]),
                                            kwargs={"node": 2 + n}))
    for t in callers:
        t.start()
    for t in callers:
        t.join()
    stop.set()
    mail.join()
    if errors:
        sys.exit(1)
    everything = [t for lines in texts.values() for t in lines]
    until(lambda: all(a.texts_logged(t) == 1 and b.texts_logged(t) == 1 for t in everything),
          lambda: "a line saved during the imports is missing or twice in a log: %s" %
          [(t, a.texts_logged(t), b.texts_logged(t)) for t in everything], a, b)
    ok("two nodes of each door saved while both imported: every line in both logs once")

    # A door killed at random moments while it sends: no partial packet in
    # the inbound, and in the end each line once at B. The lines are a
    # flood from door A: B's wall stops at its ECHOLIMIT.
    flood = [b"flood line %02d" % i for i in range(1, 31)]
    serial = int(time.time()) + 1000
    with open(os.path.join(a.door, "scrawlmk.que"), "wb") as f:
        f.write(crlf([b"%08x\t21:1/100.1\t%d\t4\tFLOOD BOT\t%s" % (serial + i, int(time.time()), t)
                      for i, t in enumerate(flood)]))
    rng = random.Random(22)
    kills = 0
    while dos_lines(read(os.path.join(a.door, "scrawlmk.que"))):
        p = subprocess.Popen([BIN, "--echo-toss"], cwd=a.door, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The window grows, so that a loaded machine still gets each run
        # some way into its sending.
        time.sleep(rng.uniform(0, 0.02 + 0.002 * kills))
        p.send_signal(signal.SIGKILL)
        p.wait()
        kills += 1
        if kills > 500:
            fail("the queue never emptied under kills")
    names = [n for n in os.listdir(a.inbound) if n.endswith(".pkt")]
    for n in names:
        if whole_packet(read(os.path.join(a.inbound, n))) is None:
            fail("a partial packet %s is in the inbound" % n)
    shown_before = sum(1 for i in range(0, len(dos_lines(b.log())), 3)
                       if b"21:1/100.1" in dos_lines(b.log())[i])
    until(lambda: all(b.texts_logged(t) == 1 for t in flood), "a flood line never reached B, or twice", a, b)
    shown = B_LIMIT - shown_before
    wall_b = b"\n".join(b.wall())
    for i, t in enumerate(flood):
        if (t in wall_b) != (shown - 13 <= i < shown):
            fail("flood line %d is %s B's wall (limit %d, %d lines from A before): %r" %
                 (i + 1, "on" if t in wall_b else "not on", B_LIMIT, shown_before, b.wall()))
    if b.reports().count("reached ECHOLIMIT %d" % B_LIMIT) != 1:
        fail("the limit was not reported once: %s" % b.reports())
    ok("killed %d times while sending %d lines (%d packets, all whole): each line once at B, "
       "the wall stopped at ECHOLIMIT %d" % (kills, len(flood), len(names), B_LIMIT))
    # With nothing waiting, a visit pays one look at the point's directory:
    # no busy flag taken, no flow file opened.
    trace = os.path.join(base, "visit.trace")
    visit(b, "ANN", "OTHER", prefix=("strace", "-f", "-qq", "-o", trace, "-e", "trace=openat,getdents64"))
    looks = [l for l in open(trace, errors="replace") if b.net_node + ".pnt" in l]
    if len(looks) != 1 or "O_DIRECTORY" not in looks[0]:
        fail("a visit with nothing waiting opened this in the point's directory: %s" % looks)
    ok("a visit with nothing waiting: one open of the point's directory")
    ok("all in %.1f s" % (time.monotonic() - started))


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("src")
    args = ap.parse_args()
    BIN = os.path.abspath(args.binary)
    SRC = os.path.abspath(args.src)
    main()
