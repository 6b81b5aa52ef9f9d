#!/usr/bin/python3
"""The door's performance, each figure beside its floor, in one table.

    bench_driver.py --build BUILD_DIR --source SOURCE_DIR [--short]

BUILD_DIR holds a build with -DSCRAWLMARK_BENCH=ON (scripts/bench.sh makes
one). Every figure is measured in this run, and so is its floor, the same
measurement of a program that does only what the line itself needs. Each
judged figure is the median of at least five runs (windows of the CPU
measurements, rounds of the echo, series of starts, repetitions), and the
table shows the range of those runs beside it: on a shared machine one run
can be off by half.

- Idle: the share of one core that a door waiting for a key at the wall
  screen uses, from the scheduler's own count (/proc/PID/schedstat, in
  nanoseconds; judged), and beside it utime + stime + cutime + cstime from
  /proc/PID/stat (whole clock ticks, too coarse for a tenth of a per cent):
  locally on the sysop's terminal (tmux), and headless for a remote caller
  on each line kind. Floor: the echo floor program waiting on the same
  line kind. All of them wait in the same window. Beside the local figure,
  wake_floor on a terminal of the same tmux server: a program that only
  wakes as often as the waiting door does (once a second), which
  shows what the wake-ups alone cost on this machine. The wake-ups a
  second are the times the process went to sleep of its own accord
  (voluntary_ctxt_switches in /proc/PID/status); for the local door, the status row's time
  left is read from the pane every quarter of a second meanwhile, and the
  longest it stood still is shown (it must change every second).
- Many nodes: 500 headless doors waiting at once, each on a socket pair in
  its own copy of the door directory: their CPU together, and the memory
  of each: VmRSS, and PSS (smaps_rollup: the shared pages split between the
  processes that map them, which is what a node really adds). Floor: 500
  echo floor programs.
- Echo latency: a caller types letters and backspaces at the edit line and
  times each key from its write to its echo's arrival (line_caller), over
  stdio, a pty and the telnet listener. Each key follows its echo after at
  least one character time at 38400 bit/s (the slowest rate a line here
  is received at) and a pause of up to about 3 ms more, drawn at random,
  the same for door and floor (a fixed pause would fall in step with the
  door's own sleeps): a caller typing faster than the line would measure
  the line's pacing, not the door. Median and 99th percentile are judged.
  Floor: echo_floor on the same line (blocking reads and writes), taking
  turns with the door over nine rounds of 400 keys (each goes first in
  every other round). With the sysop's screen: the same over telnet, the
  door in a tmux pane against the door headless.
  Beside each line kind's latency, the program's CPU a key (scheduler time
  over each round's keys) and its sleeps a key (at most 1.2). The CPU is
  judged on each round's door over that round's floor, which ran just
  before or after it: the median of those nine ratios, at most 1.3, their
  range beside it (the medians of the door's and the floor's rounds are
  shown as well).
- Flood: a caller pours letters and backspaces onto the edit line at
  38400 bit/s for three seconds (written as they fall due every
  millisecond), over stdio, a socket pair, telnet and a pty, door and floor
  in turns, five runs each: the program's CPU (at most 5% of a core),
  wake-ups a second (at most 300), every key echoed, and how late each
  echo arrived after its key was due at the line's pace (16 characters at
  once after a pause, then one per character time; the 99th percentile at
  most 4 ms more than the floor's, whose echo comes at once: the line's
  own way there and back is in both).
- First screen: from starting the door to the last byte of the wall screen
  on a socket, with a drop file that says RIP, over fresh starts. Floor:
  screen_floor writing the same bytes to the same line. RIP detection's
  time: one start with "GR", against a silent caller, less the above;
  beside it the waits the detection is made of (222 ms, then 667 polls of
  at least 2 ms).
- Write calls that deliver the first wall screen (strace).
- Whole-door output: a 2 MB screen-file section sent to a headless caller
  on stdio through the built-in driver, from the arrival of its first byte
  to its last (start-up excluded; the drop file says RIP), one start a run.
  Floor: cat of the same bytes through the same kind of pipe. Target: 2000
  times the fastest rate the door programs.
- Instructions a byte of that way (valgrind's callgrind, counting only
  while the door shows the section, on a 128 KB one). Target: 500. Not in
  --short.
- A stalled caller: the door sends that section on stdio to a caller that
  reads nothing; once the pipe is full, the door's CPU while it waits for
  room on the line. Floor: screen_floor writing the same bytes the same
  way (a blocking write).
- Output path throughput (Google Benchmark, output_path_bench), five
  repetitions.
- A save on a wall file that holds 100 MB of old lines before its 13: from
  the S key to the wall screen's question again, over stdio, the median of
  seven. Floor: the same save on a wall of 13 lines, taking turns with it.
  Target: at most 50 ms more than the floor (a save reads only what it
  keeps).

--short measures each figure briefly and judges nothing (for CI). Without
it the exit status is 1 when a target is not met."""
import argparse
import json
import os
import platform
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

WALL_PROMPT = b"\x1b[22;77f"  # the wall screen's last bytes: the cursor at its question
EDIT_LINE = "\\e[10;1f"        # the cursor at the line to type
WALL_PROMPT_ARG = "\\e[22;77f"
SERIAL_BYTES_PER_SECOND = 115200 / 10  # the fastest rate the door programs, 10 bits a byte
TICKS = os.sysconf("SC_CLK_TCK")


def dos_lines(lines):
    return b"".join(l.encode("latin-1") + b"\r\n" for l in lines)


def make_door_dir(path, src, graphics="RIP"):
    """A door directory for a remote caller on COM1 (DOOR.SYS)."""
    os.makedirs(path, exist_ok=True)
    shutil.copy(os.path.join(src, "demo", "ansi.dat"), path)
    shutil.copy(os.path.join(src, "demo", "scrawlmk.dat"), path)
    open(os.path.join(path, "scrawlmk.log"), "wb").close()
    with open(os.path.join(path, "Scrawlmk.ctl"), "wb") as f:
        f.write(dos_lines(["BBSTYPE DOORSYS", "STATUS ON", "MAXTIME 60"]))
    door_sys = [""] * 20
    door_sys[0] = "COM1:"
    door_sys[4] = "38400"
    door_sys[9] = "BENCH CALLER"
    door_sys[18] = "60"
    door_sys[19] = graphics
    with open(os.path.join(path, "DOOR.SYS"), "wb") as f:
        f.write(dos_lines(door_sys))


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime, stime, cutime, cstime: fields 14-17, counted from 1.
    return sum(int(fields[i]) for i in range(11, 15))


def sched_ns(pid):
    return sched_fields(pid)[0]


def sched_runs(pid):
    """How many times the process went to sleep of its own accord, each a
    wake-up to come (schedstat's count of runs also counts the times
    another process on the processor took it off)."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    return 0


def sched_fields(pid):
    try:
        with open("/proc/%d/schedstat" % pid) as f:
            return [int(x) for x in f.read().split()]
    except OSError:
        return [0, 0, 0]


def pss_kib(pid):
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    return 0


def memory_kib(pid):
    values = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "RssAnon"):
                values[key] = int(rest.split()[0])
    return values


class Waiter:
    """A program on a line, brought to the point where it waits for a key;
    the caller's end stays open so that it keeps waiting."""

    def __init__(self, argv, cwd, kind, expect=WALL_PROMPT, env=None):
        self.kind = kind
        self.keep = []
        full_env = dict(os.environ, SCRAWLMARK_HEADLESS="1")
        full_env.update(env or {})
        pass_fds = ()
        stdin = stdout = None
        port = None
        if kind == "socket":
            mine, theirs = socket.socketpair()
            full_env["SCRAWLMARK_COM1"] = "socket:%d" % theirs.fileno()
            pass_fds = (theirs.fileno(),)
            self.read = lambda: mine.recv(65536)
            self.keep = [mine]
        elif kind == "stdio":
            in_r, in_w = os.pipe()
            out_r, out_w = os.pipe()
            full_env["SCRAWLMARK_COM1"] = "stdio"
            stdin, stdout = in_r, out_w
            self.read = lambda: os.read(out_r, 65536)
            self.keep = [in_w, out_r]
        elif kind == "pty":
            master, slave = os.openpty()
            full_env["SCRAWLMARK_COM1"] = "tty:" + os.ttyname(slave)
            os.close(slave)
            self.read = lambda: os.read(master, 65536)
            self.keep = [master]
        elif kind == "telnet":
            probe = socket.socket()
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
            probe.close()
            full_env["SCRAWLMARK_COM1"] = "telnet:127.0.0.1:%d" % port
        self.proc = subprocess.Popen(argv, cwd=cwd, env=full_env, pass_fds=pass_fds, stdin=stdin, stdout=stdout,
                                     stderr=subprocess.DEVNULL)
        if kind == "socket":
            theirs.close()
        elif kind == "stdio":
            os.close(in_r)
            os.close(out_w)
        elif kind == "telnet":
            conn = self._connect(port)
            self.read = lambda: conn.recv(65536)
            self.keep = [conn]
        self.pid = self.proc.pid
        self.expect = expect
        self.seen = b""

    def _connect(self, port):
        end = time.monotonic() + 10
        while True:
            try:
                return socket.create_connection(("127.0.0.1", port))
            except OSError:
                if time.monotonic() > end:
                    raise
                time.sleep(0.002)

    def wait_ready(self, timeout=20):
        if self.expect is None:
            return
        end = time.monotonic() + timeout
        while self.expect not in self.seen:
            if time.monotonic() > end:
                raise RuntimeError("%s never reached its question on %s: %r" %
                                   (self.proc.args[0], self.kind, self.seen[-100:]))
            chunk = self.read()
            if not chunk:
                raise RuntimeError("%s left the line on %s" % (self.proc.args[0], self.kind))
            self.seen += chunk

    def send(self, data):
        """The caller's keys (stdio and socket lines)."""
        if self.kind == "stdio":
            os.write(self.keep[0], data)
        else:
            self.keep[0].sendall(data)

    def until(self, marker, timeout=20):
        """Reads on until marker comes after what was seen before."""
        start = len(self.seen)
        end = time.monotonic() + timeout
        while self.seen.find(marker, start) < 0:
            if time.monotonic() > end:
                raise RuntimeError("%s never sent %r on %s" % (self.proc.args[0], marker, self.kind))
            chunk = self.read()
            if not chunk:
                raise RuntimeError("%s left the line on %s" % (self.proc.args[0], self.kind))
            self.seen += chunk

    def stop(self):
        for k in self.keep:
            try:
                k.close() if hasattr(k, "close") else os.close(k)
            except OSError:
                pass
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class LocalDoor:
    """A local session on the sysop's terminal, a private tmux server: Enter
    at the local log-on, then the door waits at the wall screen's question."""

    def __init__(self, door, src, work):
        self.dir = os.path.join(work, "local")
        shutil.copytree(os.path.join(src, "demo"), self.dir, ignore=shutil.ignore_patterns("tools"))
        self.sock = os.path.join(work, "tmux.sock")
        with open(os.path.join(work, "tmux.conf"), "w") as f:
            f.write("set -g status off\nset -g remain-on-exit on\n")
        self.tmux("-f", os.path.join(work, "tmux.conf"), "new-session", "-d", "-x", "80", "-y", "25", "-c", self.dir,
                  "exec '%s'" % door)
        self.pid = int(self.tmux("display", "-p", "#{pane_pid}").strip())

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.sock, *args], check=True, capture_output=True, text=True).stdout

    def start_beside(self, program):
        """Runs program in a second terminal of the same tmux server; its pid."""
        return int(self.tmux("new-window", "-d", "-P", "-F", "#{pane_pid}", "exec '%s'" % program).strip())

    def wait_ready(self, timeout=20):
        self._until(lambda: "Local Logon" in self.tmux("capture-pane", "-p"), timeout)
        self.tmux("send-keys", "Enter")
        self._until(lambda: self.tmux("display", "-p", "#{cursor_x} #{cursor_y}").strip() == "76 21", timeout)

    def time_left(self):
        """The status row's time left (from column 74)."""
        rows = self.tmux("capture-pane", "-p").split("\n")
        return rows[24][73:].strip() if len(rows) > 24 else ""

    def still_waiting(self):
        return self.tmux("display", "-p", "#{pane_dead} #{cursor_x} #{cursor_y}").strip() == "0 76 21"

    def _until(self, test, timeout):
        end = time.monotonic() + timeout
        while not test():
            if time.monotonic() > end:
                raise RuntimeError("the local door never reached its question:\n" + self.tmux("capture-pane", "-p"))
            time.sleep(0.05)

    def stop(self):
        # A local session is ended the sysop's way (F10).
        try:
            self.tmux("send-keys", "F10")
            for _ in range(40):
                os.kill(self.pid, 0)
                time.sleep(0.05)
        except (ProcessLookupError, subprocess.CalledProcessError):
            pass
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        subprocess.run(["tmux", "-S", self.sock, "kill-server"], capture_output=True)


def cpu_window(pids, seconds, meanwhile=None):
    """CPU share of one core per pid over one window: (from ticks, from
    schedstat), and the wake-ups a second of each. meanwhile() is called
    every quarter of a second during the window."""
    t0 = {p: cpu_ticks(p) for p in pids}
    n0 = {p: sched_ns(p) for p in pids}
    r0 = {p: sched_runs(p) for p in pids}
    w0 = time.monotonic()
    while time.monotonic() - w0 < seconds:
        time.sleep(min(0.25, max(0.0, seconds - (time.monotonic() - w0))))
        if meanwhile:
            meanwhile()
    t1 = {p: cpu_ticks(p) for p in pids}
    n1 = {p: sched_ns(p) for p in pids}
    r1 = {p: sched_runs(p) for p in pids}
    wall = time.monotonic() - w0
    shares = {p: ((t1[p] - t0[p]) / TICKS / wall * 100, (n1[p] - n0[p]) / 1e9 / wall * 100) for p in pids}
    wakes = {p: (r1[p] - r0[p]) / wall for p in pids}
    return shares, wall, wakes


class Table:
    def __init__(self, judge):
        self.rows = []
        self.judge = judge
        self.failed = []

    def add(self, name, measured, floor, ratio, target, met, spread="-"):
        result = "" if not self.judge or met is None else ("met" if met else "NOT MET")
        if self.judge and met is False:
            self.failed.append(name)
        self.rows.append((name, measured, spread, floor, ratio, target, result))

    def print(self):
        head = ("Figure", "Measured", "Spread (runs)", "Floor", "Ratio", "Target", "")
        widths = [max(len(r[i]) for r in self.rows + [head]) for i in range(7)]
        line = lambda r: "  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip()
        print(line(head))
        print(line(tuple("-" * w for w in widths)))
        for r in self.rows:
            print(line(r))


def pct(share):
    ticks, ns = share
    return "%.3f%% (stat %.2f%%)" % (ns, ticks)


def ratio(a, b):
    return "%.2fx" % (a / b) if b > 0 else "-"


def median(values):
    v = sorted(values)
    return v[len(v) // 2] if len(v) % 2 else (v[len(v) // 2 - 1] + v[len(v) // 2]) / 2


def spread(values, fmt):
    """The range of the runs a figure is the median of, and how many."""
    return "%s - %s (%d)" % (fmt(min(values)), fmt(max(values)), len(values))


def cpu_windows(pids, seconds, count, meanwhile=None):
    """cpu_window, count times in a row: per pid the median share (ticks
    and schedstat each), the schedstat shares of every window, the median
    wake-ups a second and those of every window; and the whole time."""
    windows = [cpu_window(pids, seconds, meanwhile) for _ in range(count)]
    shares = {p: (median([w[0][p][0] for w in windows]), median([w[0][p][1] for w in windows])) for p in pids}
    each = {p: [w[0][p][1] for w in windows] for p in pids}
    wakes = {p: median([w[2][p] for w in windows]) for p in pids}
    wakes_each = {p: [w[2][p] for w in windows] for p in pids}
    return shares, each, wakes, wakes_each, sum(w[1] for w in windows)


def share_spread(values):
    return spread(values, lambda v: "%.3f%%" % v)


def run(cmd, **kw):
    out = subprocess.run(cmd, check=True, capture_output=True, text=True, **kw).stdout.strip()
    return dict(kv.split("=", 1) for kv in out.split())


def bench_idle(table, a, b, work):
    door_dir = os.path.join(work, "idle-door")
    make_door_dir(door_dir, a.source)
    kinds = ["stdio", "socket", "telnet", "pty"]
    waiters = {}
    floors = {}
    local = None
    try:
        local = LocalDoor(b["door"], a.source, work)
        for k in kinds:
            waiters[k] = Waiter([b["door"]], door_dir, k)
            floors[k] = Waiter([b["echo_floor"]], door_dir, k, expect=None)
        local.wait_ready()
        wake = local.start_beside(b["wake_floor"])
        for k in kinds:
            waiters[k].wait_ready()
        time.sleep(0.6)  # past the screen's last output and the first short slices
        pids = [local.pid, wake] + [w.pid for w in waiters.values()] + [f.pid for f in floors.values()]
        clock = []  # (when, the status row's time left)
        sample = lambda: clock.append((time.monotonic(), local.time_left()))
        shares, each, wakes, wakes_each, wall = cpu_windows(pids, a.idle_seconds, a.windows, sample)
        if not local.still_waiting():
            raise RuntimeError("the local door left its question while it was measured")
        for k in kinds:
            if waiters[k].proc.poll() is not None:
                raise RuntimeError("the door on %s ended while it was measured" % k)
        floor_local = shares[floors["pty"].pid]
        wake_spread = lambda pid: spread(wakes_each[pid], lambda v: "%.1f" % v)
        table.add("Idle %.0f s, local (sysop's terminal)" % wall, pct(shares[local.pid]), pct(floor_local), "-",
                  "< 0.2%", shares[local.pid][1] < 0.2, share_spread(each[local.pid]))
        # Not a floor of the door's work: what the wake-ups alone cost here.
        table.add("  a program that only wakes as often (wake_floor)", pct(shares[wake]), "-", "-", "-", None,
                  share_spread(each[wake]))
        table.add("  wake-ups a second, local", "%.1f" % wakes[local.pid], "%.1f" % wakes[floors["pty"].pid], "-",
                  "<= 2", wakes[local.pid] <= 2.0, wake_spread(local.pid))
        # The status row must still count every second down.
        still = 0.0
        since = clock[0] if clock else (0, "")
        for when, shown in clock[1:]:
            if shown != since[1]:
                since = (when, shown)
            still = max(still, when - since[0])
        table.add("  status clock's longest standstill, local", "%.2f s" % still, "-", "-", "< 1.25 s",
                  0 < len(clock) and still < 1.25)
        for k in kinds:
            s = shares[waiters[k].pid]
            table.add("Idle %.0f s, remote over %s" % (wall, k), pct(s), pct(shares[floors[k].pid]), "-", "< 0.2%",
                      s[1] < 0.2, share_spread(each[waiters[k].pid]))
        most = max(kinds, key=lambda k: wakes[waiters[k].pid])
        w = wakes[waiters[most].pid]
        table.add("  wake-ups a second, remote (most: %s)" % most, "%.1f" % w,
                  "%.1f" % max(wakes[floors[k].pid] for k in kinds), "-", "<= 1", w <= 1.0,
                  wake_spread(waiters[most].pid))
    finally:
        if local:
            local.stop()
        for w in list(waiters.values()) + list(floors.values()):
            w.stop()


def bench_nodes(table, a, b, work):
    n = a.nodes
    doors, floors = [], []
    try:
        for i in range(n):
            d = os.path.join(work, "node%03d" % i)
            make_door_dir(d, a.source)
            doors.append(Waiter([b["door"]], d, "socket"))
            floors.append(Waiter([b["echo_floor"]], d, "socket", expect=None))
        for w in doors:
            w.wait_ready()
        time.sleep(0.6)
        pids = [w.pid for w in doors + floors]
        windows = [cpu_window(pids, a.idle_seconds) for _ in range(a.windows)]
        wall = sum(w[1] for w in windows)
        for w in doors:
            if w.proc.poll() is not None:
                raise RuntimeError("a door ended while it was measured")
        # The doors' CPU together in each window, then the median window.
        together = lambda group, shares: (sum(shares[w.pid][0] for w in group), sum(shares[w.pid][1] for w in group))
        totals = [together(doors, w[0]) for w in windows]
        floor_totals = [together(floors, w[0]) for w in windows]
        total = (median([t[0] for t in totals]), median([t[1] for t in totals]))
        floor_total = (median([t[0] for t in floor_totals]), median([t[1] for t in floor_totals]))
        limit = 5 * n / 100  # 5% of a core for every 100 nodes
        table.add("%d doors waiting %.0f s, CPU together" % (n, wall), pct(total), pct(floor_total), "-",
                  "< %g%%" % limit, total[1] < limit, share_spread([t[1] for t in totals]))
        mem = [memory_kib(w.pid) for w in doors]
        fmem = [memory_kib(w.pid) for w in floors]
        rss = max(m["VmRSS"] for m in mem)
        frss = max(m["VmRSS"] for m in fmem)
        table.add("%d doors, VmRSS each (largest)" % n, "%.2f MiB" % (rss / 1024), "%.2f MiB" % (frss / 1024),
                  ratio(rss, frss), "< 4 MiB", rss < 4096)
        pss = max(pss_kib(w.pid) for w in doors)
        fpss = max(pss_kib(w.pid) for w in floors)
        table.add("%d doors, PSS each (largest)" % n, "%.2f MiB" % (pss / 1024), "%.2f MiB" % (fpss / 1024),
                  ratio(pss, fpss), "-", None)
        anon = max(m["RssAnon"] for m in mem)
        fanon = max(m["RssAnon"] for m in fmem)
        table.add("%d doors, RssAnon each (largest)" % n, "%.2f MiB" % (anon / 1024), "%.2f MiB" % (fanon / 1024),
                  ratio(anon, fanon), "-", None)
    finally:
        for w in doors + floors:
            w.stop()


def percentile(values, p):
    v = sorted(values)
    return v[min(len(v) - 1, int(p / 100 * len(v)))]


# Keys come no faster than the line carries them: at least one character
# time at 38400 bit/s (10 bits a character) after the echo, and a pause of
# up to this much more, drawn at random.
ECHO_MIN_GAP_US = 261
ECHO_GAP_US = 2740


def round_values(rounds, p):
    """The p-th percentile of each round's keys."""
    return [percentile(r, p) for r in rounds]


def round_figure(rounds, p):
    """A figure of the echo: the median round's p-th percentile."""
    return median(round_values(rounds, p))


def echo_run(a, b, work, kind, door_dir, argv, extra=()):
    """One round of the echo: each key's time, and the program's CPU and
    sleeps per key over them."""
    samples = os.path.join(work, "echo-samples.txt")
    out = run([b["line_caller"], "echo", "--line", kind, "--dir", door_dir, "--min-gap-us", str(ECHO_MIN_GAP_US),
               "--gap-us", str(ECHO_GAP_US), "--keys", str(a.echo_keys), "--samples", samples, *extra] +
              argv)
    with open(samples) as f:
        return [float(x) for x in f], float(out["cpu_ns_per_key"]), float(out["sleeps_per_key"])


def echo_times(a, b, work, kind, door_dir, argv, extra=()):
    return echo_run(a, b, work, kind, door_dir, argv, extra)[0]


def bench_echo(table, a, b, work):
    """Door and floor take turns, a few rounds each, so that a slow moment
    of the machine does not fall on one of them only."""
    door_dir = os.path.join(work, "echo-door")
    make_door_dir(door_dir, a.source)
    script = ["--expect", WALL_PROMPT_ARG, "--send", "y", "--expect", EDIT_LINE]
    for kind in ("stdio", "pty", "telnet"):
        times = {"door": [], "floor": []}
        cpu = {"door": [], "floor": []}
        sleeps = {"door": [], "floor": []}
        for r in range(a.echo_rounds):
            # Each takes the first turn of every other round: the run after
            # a start-up or a slow moment falls on both alike.
            turns = [("door", script + ["--", b["door"]]), ("floor", ["--", b["echo_floor"]])]
            for who, argv in turns if r % 2 == 0 else reversed(turns):
                t, c, z = echo_run(a, b, work, kind, door_dir, argv)
                times[who].append(t)
                cpu[who].append(c)
                sleeps[who].append(z)
        keys = sum(len(t) for t in times["door"])
        for p, name in ((50, "median"), (99, "99th percentile")):
            d, f, each = round_figure(times["door"], p), round_figure(times["floor"], p), round_values(times["door"], p)
            table.add("Echo over %s, %s (%d keys)" % (kind, name, keys), "%.1f us" % d, "%.1f us" % f,
                      ratio(d, f), "<= 1.5x floor", d <= 1.5 * f, spread(each, lambda v: "%.1f" % v))
        # The scheduler's time per key over each round's keys. A round's
        # door and floor run one after the other, so the machine's mood of
        # the moment (its load, how deep its idle processors sleep) weighs
        # on both of them: each round gives one ratio, and the median of
        # those ratios is judged, their range beside it. The two medians
        # are shown as they are.
        d, f = median(cpu["door"]), median(cpu["floor"])
        paired = [x / y for x, y in zip(cpu["door"], cpu["floor"]) if y > 0]
        judged = median(paired) if paired else float("inf")
        table.add("  echo CPU a key over %s (%d keys a round)" % (kind, a.echo_keys),
                  "%.1f us" % (d / 1e3), "%.1f us" % (f / 1e3), "%.2fx" % judged,
                  "<= 1.3x floor (rounds)", judged <= 1.3, spread(paired, lambda v: "%.2fx" % v))
        d, f = median(sleeps["door"]), median(sleeps["floor"])
        table.add("  sleeps a key over %s" % kind, "%.2f" % d, "%.2f" % f, ratio(d, f), "<= 1.2", d <= 1.2,
                  spread(sleeps["door"], lambda v: "%.2f" % v))

    # The sysop's screen: the door in a tmux pane, against the same door
    # headless, over telnet.
    sock = os.path.join(work, "echo-tmux.sock")
    conf = os.path.join(work, "echo-tmux.conf")
    with open(conf, "w") as f:
        f.write("set -g status off\n")
    in_tmux = ["sh", "-c", 'exec tmux -S "$0" -f "$1" new-session -d -x 80 -y 25 -e SCRAWLMARK_COM1="$SCRAWLMARK_COM1"'
               ' "$2"', sock, conf, b["door"]]
    times = {"screen": [], "headless": []}
    try:
        for r in range(a.echo_rounds):
            times["screen"].append(echo_times(a, b, work, "telnet", door_dir, script + ["--"] + in_tmux,
                                              ["--sysop-screen"]))
            times["headless"].append(echo_times(a, b, work, "telnet", door_dir, script + ["--", b["door"]]))
    finally:
        subprocess.run(["tmux", "-S", sock, "kill-server"], capture_output=True)
    for p, name, judged in ((50, "median", True), (99, "99th percentile", False)):
        d, f = round_figure(times["screen"], p), round_figure(times["headless"], p)
        table.add("Echo with the sysop's screen, %s (telnet)" % name, "%.1f us" % d, "%.1f us (headless)" % f,
                  ratio(d, f), "<= 1.5x headless" if judged else "-", d <= 1.5 * f if judged else None,
                  spread(round_values(times["screen"], p), lambda v: "%.1f" % v))


def bench_flood(table, a, b, work):
    """A caller pours keys at 38400 bit/s onto the edit line for a few
    seconds, door and floor in turns on each line kind: CPU, wake-ups a
    second, every key echoed, and how late each echo came after the key
    was due at the line's pace."""
    door_dir = os.path.join(work, "flood-door")
    make_door_dir(door_dir, a.source)
    script = ["--expect", WALL_PROMPT_ARG, "--send", "y", "--expect", EDIT_LINE]
    for kind in ("stdio", "socket", "telnet", "pty"):
        runs = {"door": [], "floor": []}
        for r in range(a.windows):
            for who, argv in (("door", script + ["--", b["door"]]), ("floor", ["--", b["echo_floor"]])):
                runs[who].append(run([b["line_caller"], "flood", "--line", kind, "--dir", door_dir, "--seconds",
                                      str(a.flood_seconds), *argv]))
        fig = lambda who, key: median([float(x[key]) for x in runs[who]])
        each = lambda key, fmt: spread([float(x[key]) for x in runs["door"]], fmt)
        d, f = fig("door", "cpu_pct"), fig("floor", "cpu_pct")
        table.add("Flood at 38400 bit/s over %s, CPU" % kind, "%.2f%%" % d, "%.2f%%" % f, ratio(d, f), "<= 5%",
                  d <= 5, each("cpu_pct", lambda v: "%.2f%%" % v))
        d, f = fig("door", "wakes_per_s"), fig("floor", "wakes_per_s")
        table.add("  wake-ups a second over %s" % kind, "%.0f" % d, "%.0f" % f, ratio(d, f), "<= 300", d <= 300,
                  each("wakes_per_s", lambda v: "%.0f" % v))
        lost = sum(int(x["keys"]) - int(x["echoed_keys"]) for x in runs["door"])
        keys = sum(int(x["keys"]) for x in runs["door"])
        table.add("  keys echoed over %s" % kind, "%d of %d" % (keys - lost, keys), "-", "-", "all", lost == 0)
        # How late the door takes a key after it was due is what its echo
        # comes later than the floor's, which echoes at once over the same
        # line: the line's own way there and back is in both. The largest
        # of a run is one slow moment of a shared machine; the 99th
        # percentile is judged, the largest shown.
        d, f = fig("door", "late_p99_us"), fig("floor", "late_p99_us")
        table.add("  echo after the key was due over %s, 99th percentile (largest)" % kind,
                  "%.2f ms (%.2f ms)" % (d / 1e3, fig("door", "late_max_us") / 1e3), "%.2f ms" % (f / 1e3),
                  "+%.2f ms" % ((d - f) / 1e3), "<= floor + 4 ms", d - f <= 4000,
                  each("late_p99_us", lambda v: "%.2f" % (v / 1e3)))


def bench_screen(table, a, b, work):
    rip_dir = os.path.join(work, "screen-rip")
    gr_dir = os.path.join(work, "screen-gr")
    make_door_dir(rip_dir, a.source, "RIP")
    make_door_dir(gr_dir, a.source, "GR")
    saved = os.path.join(work, "wall-screen.bin")
    common = [b["line_caller"], "screen", "--line", "socket", "--until", WALL_PROMPT_ARG]
    # Runs of a few fresh starts each, door and floor in turn; each run's
    # median counts once.
    each = {"door": [], "floor": []}
    per_run = str(max(1, a.runs // a.windows))
    for r in range(a.windows):
        save = ["--save", saved] if r == 0 else []
        door = run(common + ["--dir", rip_dir, "--runs", per_run] + save + ["--", b["door"]])
        floor = run(common + ["--dir", rip_dir, "--runs", per_run, "--", b["screen_floor"], saved])
        each["door"].append(float(door["median_us"]))
        each["floor"].append(float(floor["median_us"]))
    d, f = median(each["door"]), median(each["floor"])
    ms = lambda v: "%.2f ms" % (v / 1e3)
    table.add("First screen, RIP drop file (%s starts a run)" % per_run, ms(d), ms(f), ratio(d, f), "<= 3x floor",
              d <= 3 * f, spread(each["door"], ms))
    detects = [float(run(common + ["--dir", gr_dir, "--runs", "1", "--", b["door"]])["median_us"]) - d
               for _ in range(a.rip_runs)]
    detect = median(detects)
    waits = (222 + 667 * 2) * 1e3
    table.add("RIP detection, silent caller (GR less RIP)", "%.0f ms" % (detect / 1e3), "%.0f ms" % (waits / 1e3),
              ratio(detect, waits), "-", None, spread(detects, lambda v: "%.0f ms" % (v / 1e3)))

    # The write calls of the first screen, the door's and the floor's.
    calls = {"door": [], "floor": []}
    for _ in range(a.windows):
        for who, argv in (("door", [b["door"]]), ("floor", [b["screen_floor"], saved])):
            trace = os.path.join(work, "strace-%s.txt" % who)
            run(common + ["--dir", rip_dir, "--runs", "1", "--", "strace", "-f", "-e",
                          "trace=write,writev,sendto,sendmsg", "-o", trace, *argv])
            with open(trace) as f:
                calls[who].append(len([l for l in f if re.match(r"^\d+\s+(write|writev|sendto|sendmsg)\(3,", l)]))
    door_calls, floor_calls = median(calls["door"]), median(calls["floor"])
    table.add("Write calls to the line for the first screen", "%g" % door_calls, "%g" % floor_calls,
              ratio(door_calls, floor_calls), "<= 20", door_calls <= 20, spread(calls["door"], lambda v: "%d" % v))


STREAM_FROM = "SCRAWL-BENCH-BEGIN"
# Whole-door output: at least this many times the fastest line rate the
# door programs; and at most this many instructions a byte on that way.
STREAM_TARGET = 2000
INSTRUCTIONS_TARGET = 500
STREAM_UNTIL = "SCRAWL-BENCH-END"


def make_stream_dir(path, src, size=2 * 1024 * 1024):
    """A door directory whose wall screen (section 1 of the screen file) is
    the demo's, repeated to about size bytes, between two markers."""
    make_door_dir(path, src)
    with open(os.path.join(src, "demo", "ansi.dat"), "rb") as f:
        lines = [l for l in f.read().split(b"\r\n") if l]
    first = [l for l in lines if l[:1] == b"1"]
    out = [b"1\x1b[0m" + STREAM_FROM.encode()]
    total = 0
    while total < size:
        for l in first:
            out.append(l)
            total += len(l) + 1
    out.append(b"1" + STREAM_UNTIL.encode())
    out += [l for l in lines if l[:1] != b"1"]
    with open(os.path.join(path, "ansi.dat"), "wb") as f:
        f.write(b"\r\n".join(out) + b"\r\n")


def bench_stream(table, a, b, work):
    door_dir = os.path.join(work, "stream-door")
    make_stream_dir(door_dir, a.source, a.stream_bytes)
    saved = os.path.join(work, "stream.bin")
    common = [b["line_caller"], "stream", "--line", "stdio", "--dir", door_dir, "--from", STREAM_FROM, "--until",
              STREAM_UNTIL, "--runs", "1"]
    # Door and floor in turn, one start each a run.
    rates = {"door": [], "floor": []}
    size = 0
    for r in range(a.stream_runs):
        door = run(common + (["--save", saved] if r == 0 else []) + ["--", b["door"]])
        floor = run(common + ["--", "cat", saved])
        rates["door"].append(float(door["median_mbs"]) * 1e6)
        rates["floor"].append(float(floor["median_mbs"]) * 1e6)
        size = int(door["bytes"])
    d, f = median(rates["door"]), median(rates["floor"])
    target = STREAM_TARGET * SERIAL_BYTES_PER_SECOND
    table.add("Whole door, screen file to a caller on stdio (%.1f MB)" % (size / 1e6),
              "%.2f MB/s (%.0fx line)" % (d / 1e6, d / SERIAL_BYTES_PER_SECOND), "%.0f MB/s (cat)" % (f / 1e6),
              "%.1fx slower" % (f / d), ">= %.2f MB/s (%dx)" % (target / 1e6, STREAM_TARGET), d >= target,
              spread(rates["door"], lambda v: "%.0fx" % (v / SERIAL_BYTES_PER_SECOND)))
    return door_dir, saved


def bench_instructions(table, a, b, work):
    """Instructions a byte of a screen-file section to a caller on stdio
    through the built-in driver: callgrind counts what the door runs while
    it shows the section (showSection and all it calls: reading the file,
    the output path, the driver, the machine model), divided by the
    section's bytes. Nearly the same in every run; the median all the
    same."""
    door_dir = os.path.join(work, "instructions-door")
    make_stream_dir(door_dir, a.source, a.callgrind_bytes)
    counts = []
    size = 0
    for r in range(a.windows):
        out = os.path.join(work, "callgrind.out")
        got = run([b["line_caller"], "stream", "--line", "stdio", "--dir", door_dir, "--from", STREAM_FROM, "--until",
                   STREAM_UNTIL, "--runs", "1", "--timeout-ms", "120000", "--", "valgrind", "--tool=callgrind",
                   "--toggle-collect=showSection*", "--callgrind-out-file=" + out, b["door"]])
        size = int(got["bytes"])
        with open(out) as f:
            total = next(int(l.split()[1]) for l in f if l.startswith(("summary:", "totals:")))
        counts.append(total / size)
    per_byte = median(counts)
    table.add("Instructions a byte, that section through the driver (%.0f KB, callgrind)" % (size / 1e3),
              "%.0f" % per_byte, "-", "-", "<= %d" % INSTRUCTIONS_TARGET, per_byte <= INSTRUCTIONS_TARGET,
              spread(counts, lambda v: "%.0f" % v))


def bench_stall(table, a, b, work, door_dir, saved):
    """The door and the floor each send the section to a caller that reads
    nothing; once the pipe is full, their CPU while they wait."""
    door = Waiter([b["door"]], door_dir, "stdio", expect=None)
    floor = Waiter([b["screen_floor"], saved], door_dir, "stdio", expect=None)
    try:
        time.sleep(1.0)
        shares, each, _, _, wall = cpu_windows([door.pid, floor.pid], a.idle_seconds, a.windows)
        if door.proc.poll() is not None:
            raise RuntimeError("the door with a stalled caller ended while it was measured")
        table.add("Stalled caller, %.0f s waiting for room on the line" % wall, pct(shares[door.pid]),
                  pct(shares[floor.pid]), "-", "< 0.2%", shares[door.pid][1] < 0.2, share_spread(each[door.pid]))
    finally:
        door.stop()
        floor.stop()


def bench_output(table, a, b, work):
    out = subprocess.run([b["output_path_bench"], "--benchmark_format=json", "--benchmark_min_time=%g" % a.min_time,
                          "--benchmark_repetitions=%d" % a.repetitions], check=True, capture_output=True,
                         text=True).stdout
    # The median repetition: what the path sustains on this machine as it
    # is, not at its best moment.
    seen = {}
    for r in json.loads(out)["benchmarks"]:
        if r.get("run_type", "iteration") == "iteration":
            seen.setdefault(r["run_name"], []).append(r["bytes_per_second"])
    rates = {name: median(v) for name, v in seen.items()}
    target = 400 * SERIAL_BYTES_PER_SECOND
    mbs = lambda v: "%.1f MB/s" % (v / 1e6)
    # The two figures with the target: the output path to the caller's line,
    # and the local ANSI emulator. The other two rows show what the sysop's
    # side adds to the same bytes (doorWrite, and the screen file's way).
    rows = (
        ("Output path, door to line buffer (doorSendRemote)", "BM_CallerPath", "BM_LineBufferFloor", True),
        ("Local ANSI emulator (ansiLocalString)", "BM_LocalAnsi", "BM_ScreenMemoryFloor", True),
        ("  with the sysop's screen too (doorWrite)", "BM_DoorWrite", "BM_LineBufferFloor", False),
        ("  a screen file's way (doorWriteChar, emulator)", "BM_ScreenFileDisplay", "BM_LineBufferFloor", False),
    )
    for name, bench, floor, judged in rows:
        v, f = rates[bench], rates[floor]
        table.add(name, mbs(v), mbs(f), "%.1fx slower" % (f / v), ">= %.1f MB/s" % (target / 1e6) if judged else "-",
                  v >= target if judged else None, spread(seen[bench], mbs))


SAVE_PROMPT = b"\x1b[13;27f"  # the cursor at (S)ave (A)bort (R)eWrite


def save_seconds(b, door_dir, text):
    """One visit over stdio that saves text: the time from the S key to the
    wall screen's question again (the save's pause of 444 ms, the save and
    the wall screen)."""
    w = Waiter([b["door"]], door_dir, "stdio")
    try:
        w.wait_ready()
        w.send(b"y")
        w.until(b"\x1b[10;1f")  # the cursor at the line to type
        w.send(text + b"\r")
        w.until(SAVE_PROMPT)
        since = time.monotonic()
        w.send(b"s")
        w.until(WALL_PROMPT)
        took = time.monotonic() - since
    finally:
        w.stop()
    with open(os.path.join(door_dir, "scrawlmk.dat"), "rb") as f:
        lines = f.read().split(b"\r\n")
    if len(lines) != 14 or not lines[12].endswith(text):
        raise RuntimeError("the save did not leave a 13-line wall with the line at its bottom")
    return took


def bench_save(table, a, b, work):
    """Saves on a wall of 13 lines and on one that holds a lot more before
    them (lines a sysop left), taking turns; the wall file is put back
    before each save (the big one as a link to one copy, which the save's
    rename leaves as it is, so that it is written once)."""
    with open(os.path.join(a.source, "demo", "scrawlmk.dat"), "rb") as f:
        thirteen = f.read()
    big_wall = os.path.join(work, "big-wall.dat")
    old_line = b"`8an old line that the sysop left on the wall\r\n"
    with open(big_wall, "wb") as f:
        piece = old_line * (a.save_extra_bytes // len(old_line) // 16 + 1)
        for _ in range(16):
            f.write(piece)
        f.write(thirteen)
        f.flush()
        # Written out now, so that no save has to flush it with its own.
        os.fsync(f.fileno())
    extra = os.path.getsize(big_wall) - len(thirteen)
    times = {"small": [], "big": []}
    dirs = {}
    for who in times:
        dirs[who] = os.path.join(work, "save-" + who)
        make_door_dir(dirs[who], a.source)
    for n in range(a.save_runs):
        for who, d in dirs.items():
            wall = os.path.join(d, "scrawlmk.dat")
            os.remove(wall)
            if who == "big":
                os.link(big_wall, wall)
            else:
                with open(wall, "wb") as f:
                    f.write(thirteen)
            times[who].append(save_seconds(b, d, b"bench save %d" % n))
    small, big = median(times["small"]), median(times["big"])
    ms = lambda v: "%.0f ms" % (v * 1000)
    table.add("Save on a wall with %.0f MB of extra lines, S to the wall again" % (extra / 1e6),
              "%s (+%s)" % (ms(big), ms(big - small)), "%s (13-line wall)" % ms(small), ratio(big, small),
              "<= floor + 50 ms", big - small <= 0.050, spread(times["big"], ms))


def machine():
    model = ""
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return "%s, %d processors (nproc), Linux %s" % (model, len(os.sched_getaffinity(0)), platform.release())


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--source", required=True)
    p.add_argument("--short", action="store_true", help="brief measurements, nothing judged")
    p.add_argument("--only", action="append", default=[],
                   help="measure only this (idle, nodes, echo, flood, screen, stream, instructions, output, save); may "
                        "be repeated")
    a = p.parse_args()
    # Every judged figure is the median of this many runs (windows, rounds,
    # starts); --short takes one of each.
    a.windows = 1 if a.short else 5
    a.idle_seconds = 2 if a.short else 4
    a.nodes = 20 if a.short else 500
    # The echo's rounds: a key's CPU is a few tens of microseconds, and one
    # round of it moves by a third on a shared machine, so more of them.
    a.echo_keys = 150 if a.short else 400
    a.echo_rounds = 1 if a.short else 9
    a.flood_seconds = 1 if a.short else 3
    a.runs = 5 if a.short else 30
    a.rip_runs = 1 if a.short else 5
    a.min_time = 0.05 if a.short else 0.5
    a.repetitions = 1 if a.short else 5
    a.stream_bytes = (256 if a.short else 2048) * 1024
    a.stream_runs = 1 if a.short else 5
    a.callgrind_bytes = 128 * 1024
    a.save_runs = 1 if a.short else 7
    a.save_extra_bytes = (10 if a.short else 100) * 1000 * 1000
    bench = os.path.join(a.build, "bench")
    b = {"door": os.path.join(a.build, "scrawlmark")}
    for name in ("line_caller", "echo_floor", "screen_floor", "wake_floor", "output_path_bench"):
        b[name] = os.path.join(bench, name)
    for path in b.values():
        if not os.access(path, os.X_OK):
            sys.exit("missing %s: build with -DSCRAWLMARK_BENCH=ON" % path)

    table = Table(judge=not a.short)
    work = tempfile.mkdtemp(prefix="scrawl-bench-")
    try:
        print("Machine: %s" % machine(), flush=True)
        wanted = lambda name: not a.only or name in a.only
        for step in (bench_idle, bench_nodes, bench_echo, bench_flood, bench_screen):
            if wanted(step.__name__[6:]):
                print("... %s" % step.__name__[6:], flush=True)
                step(table, a, b, work)
        if wanted("stream"):
            print("... stream, stall", flush=True)
            stream = bench_stream(table, a, b, work)
            bench_stall(table, a, b, work, *stream)
        # Under callgrind the door runs some fifty times slower: not in --short.
        if wanted("instructions") and not a.short:
            print("... instructions", flush=True)
            bench_instructions(table, a, b, work)
        if wanted("output"):
            print("... output", flush=True)
            bench_output(table, a, b, work)
        if wanted("save"):
            print("... save", flush=True)
            bench_save(table, a, b, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print()
    table.print()
    if table.failed:
        print("\nTargets not met: %s" % "; ".join(table.failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
