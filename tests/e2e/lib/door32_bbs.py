#!/usr/bin/python3
"""Plays the part of a BBS that hands its caller to a native door through
DOOR32.SYS, as today's BBS software does.

  door32_bbs.py visit --dir DOOR --node-dir NODE --node N --bin DOOR_PROGRAM
                      --port-file FILE --result FILE [--after TEXT]
                      [--expect-back TEXT] [--log FILE]
      Listens on a loopback port (written to --port-file), accepts the
      caller's TCP connection and negotiates telnet with it (WILL ECHO, WILL
      SGA, DO SGA, DO NAWS; the replies are kept). Then writes DOOR32.SYS into
      NODE with comm type 2 and the socket's descriptor number on line 2, and
      starts the door in DOOR with /P and /N, the socket inherited under that
      number. When the door has ended, the BBS goes on with its caller on the
      same socket: it sends --after, reads until the caller's bytes hold
      --expect-back, then closes.

  door32_bbs.py bad --case pipe|closed|serial-socket --dir DOOR --node-dir NODE
                    --node N --bin DOOR_PROGRAM --result FILE [--gate FILE]
      A DOOR32.SYS whose handle does not agree with its comm type: comm type 2
      with the read end of a pipe, comm type 2 with a descriptor that is not
      open in the door, or comm type 1 with a connected socket other than 0
      or 1 (a serial device was expected). Waits for --gate to exist first.

The door runs in the foreground of this program's terminal (the sysop's
screen when this runs in tmux); this program writes nothing there. The
result file is JSON: the door's exit code and what the BBS saw. This
program's own exit code is the door's, or 99 when the BBS side failed.
"""
import argparse
import fcntl
import json
import os
import select
import socket
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_visit import crlf  # noqa: E402

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
OPT_ECHO, OPT_SGA, OPT_NAWS = 1, 3, 31
NAMES = {WILL: "WILL", WONT: "WONT", DO: "DO", DONT: "DONT"}
# What this BBS asks of every telnet caller before it runs a door.
OFFERS = [(WILL, OPT_ECHO), (WILL, OPT_SGA), (DO, OPT_SGA), (DO, OPT_NAWS)]

log_file = None


def log(text):
    if log_file:
        log_file.write(f"{time.monotonic():.3f} {text}\n")
        log_file.flush()


def write_door32(node_dir, comm, handle, node):
    # Upper-case name: the door finds it whatever its case.
    lines = [
        str(comm).encode(),      # 1 comm type: 0 local, 1 serial, 2 telnet
        str(handle).encode(),    # 2 the caller's descriptor
        b"38400",                # 3 speed
        b"Loopback BBS 1.0",     # 4 BBS software and version
        b"7",                    # 5 user record number
        b"JOHN SMITH",           # 6 real name
        b"Johnny",               # 7 handle
        b"10",                   # 8 security level
        b"30",                   # 9 minutes left
        b"1",                    # 10 emulation: ANSI
        str(node).encode(),      # 11 node
    ]
    with open(os.path.join(node_dir, "DOOR32.SYS"), "wb") as f:
        f.write(crlf(lines))


class TelnetReader:
    """Splits what the caller sends into data and telnet commands."""

    def __init__(self):
        self.state = "data"
        self.cmd = 0
        self.commands = []
        self.data = bytearray()

    def feed(self, chunk):
        for b in chunk:
            if self.state == "data":
                if b == IAC:
                    self.state = "iac"
                else:
                    self.data.append(b)
            elif self.state == "iac":
                if b == IAC:
                    self.data.append(IAC)
                    self.state = "data"
                elif WILL <= b <= DONT:
                    self.cmd, self.state = b, "opt"
                elif b == SB:
                    self.state = "sb"
                else:
                    self.state = "data"
            elif self.state == "opt":
                self.commands.append(f"{NAMES[self.cmd]} {b}")
                self.state = "data"
            elif self.state == "sb":
                if b == IAC:
                    self.state = "sbiac"
            elif self.state == "sbiac":
                self.state = "data" if b == SE else "sb"


def read_until(sock, reader, done, seconds):
    end = time.monotonic() + seconds
    while not done() and time.monotonic() < end:
        ready, _, _ = select.select([sock], [], [], max(0.0, end - time.monotonic()))
        if not ready:
            break
        chunk = sock.recv(4096)
        if not chunk:
            return False
        log(f"caller sent {chunk!r}")
        reader.feed(chunk)
    return done()


def nonblocking(fd):
    return bool(fcntl.fcntl(fd, fcntl.F_GETFL) & os.O_NONBLOCK)


def door_command(a):
    return [a.bin, f"/P{a.node_dir}", f"/N{a.node}"]


def run_door(a, keep_fds):
    log(f"starting {door_command(a)} with {keep_fds}")
    proc = subprocess.run(door_command(a), cwd=a.dir, pass_fds=keep_fds, timeout=90)
    log(f"door ended with {proc.returncode}")
    return proc.returncode


def visit(a, result):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    with open(a.port_file + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(a.port_file + ".tmp", a.port_file)
    listener.settimeout(30)
    conn, _ = listener.accept()
    listener.close()
    conn.setblocking(True)

    reader = TelnetReader()
    conn.sendall(bytes(b for cmd, opt in OFFERS for b in (IAC, cmd, opt)))
    read_until(conn, reader, lambda: len(reader.commands) >= len(OFFERS), 5)
    result["negotiated"] = list(reader.commands)
    result["data_before_door"] = reader.data.decode("latin-1")

    fd = conn.fileno()
    result["descriptor"] = fd
    result["nonblocking_before"] = nonblocking(fd)
    write_door32(a.node_dir, 2, fd, a.node)
    result["exit_code"] = run_door(a, (fd,))

    # The BBS takes its caller back on the same socket.
    result["nonblocking_after"] = nonblocking(fd)
    after = TelnetReader()
    try:
        conn.sendall(a.after.encode("latin-1"))
        result["sent_after"] = True
    except OSError as e:
        result["sent_after"] = False
        result["send_error"] = str(e)
    if a.expect_back:
        want = a.expect_back.encode("latin-1")
        result["caller_back"] = read_until(conn, after, lambda: want in after.data, 20)
        result["data_after_door"] = after.data.decode("latin-1")
        result["commands_after_door"] = list(after.commands)
    conn.close()
    return result["exit_code"]


def bad(a, result):
    if a.gate:
        for _ in range(600):
            if os.path.exists(a.gate):
                break
            time.sleep(0.05)
    keep = ()
    if a.case == "pipe":
        r, w = os.pipe()
        write_door32(a.node_dir, 2, r, a.node)
        keep = (r,)
        result["descriptor"] = r
    elif a.case == "closed":
        # A number this program has not open, so the door has none there.
        fd = 40
        while True:
            try:
                os.fstat(fd)
                fd += 1
            except OSError:
                break
        write_door32(a.node_dir, 2, fd, a.node)
        result["descriptor"] = fd
    elif a.case == "serial-socket":
        left, right = socket.socketpair()
        write_door32(a.node_dir, 1, left.fileno(), a.node)
        keep = (left.fileno(),)
        result["descriptor"] = left.fileno()
    result["exit_code"] = run_door(a, keep)
    return result["exit_code"]


def main():
    global log_file
    p = argparse.ArgumentParser()
    p.add_argument("mode", choices=["visit", "bad"])
    p.add_argument("--dir", required=True)
    p.add_argument("--node-dir", required=True)
    p.add_argument("--node", type=int, default=1)
    p.add_argument("--bin", required=True)
    p.add_argument("--result", required=True)
    p.add_argument("--port-file")
    p.add_argument("--after", default="\r\nBack at the BBS.\r\n")
    p.add_argument("--expect-back", default="")
    p.add_argument("--case", choices=["pipe", "closed", "serial-socket"])
    p.add_argument("--gate")
    p.add_argument("--log")
    a = p.parse_args()
    if a.log:
        log_file = open(a.log, "a")
    result = {}
    code = 99
    try:
        code = visit(a, result) if a.mode == "visit" else bad(a, result)
    except Exception:
        result["harness_error"] = traceback.format_exc()
        log(result["harness_error"])
    with open(a.result + ".tmp", "w") as f:
        json.dump(result, f, indent=1)
    os.rename(a.result + ".tmp", a.result)
    sys.exit(code if code >= 0 else 98)


if __name__ == "__main__":
    main()
