"""A TCP relay between a caller's client and the door that keeps a copy of
both directions, and what a test reads from that copy.

    tap_relay.py relay LISTEN_PORT DOOR_PORT PREFIX
        takes one connection and ends when either side closes; what the
        door sent goes to PREFIX.out, what the client sent to PREFIX.in.
        Prints "listening" once the client may connect.
    tap_relay.py wait PREFIX SECONDS
        waits until the door has shown the wall's prompt.
    tap_relay.py charset PREFIX
        how far the cursor moved between the client's two answers to the
        door's cursor questions, and the character set of the frames the
        door sent after them: "moved 1, frames utf-8" for a UTF-8 terminal.
"""
import re
import selectors
import socket
import sys
import time

WALL_PROMPT = b"\x1b[22;77f"
REPORT = re.compile(rb"\x1b\[(\d+);(\d+)R")


def relay(listen_port, door_port, prefix):
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", listen_port))
    server.listen(1)
    print("listening", flush=True)
    client, _ = server.accept()
    server.close()
    door = socket.create_connection(("127.0.0.1", door_port))
    logs = {door: open(prefix + ".out", "wb"), client: open(prefix + ".in", "wb")}
    other = {door: client, client: door}
    sel = selectors.DefaultSelector()
    for s in (door, client):
        sel.register(s, selectors.EVENT_READ)
    while True:
        for key, _ in sel.select():
            try:
                data = key.fileobj.recv(65536)
            except ConnectionError:
                data = b""
            if not data:
                return 0
            logs[key.fileobj].write(data)
            logs[key.fileobj].flush()
            other[key.fileobj].sendall(data)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


def wait(prefix, seconds):
    end = time.monotonic() + float(seconds)
    while time.monotonic() < end:
        if WALL_PROMPT in read(prefix + ".out"):
            return 0
        time.sleep(0.05)
    print(f"no wall prompt; the door sent {read(prefix + '.out')[-300:]!r}", file=sys.stderr)
    return 1


def charset(prefix):
    answers = [(int(r), int(c)) for r, c in REPORT.findall(read(prefix + ".in"))]
    sent = read(prefix + ".out")
    utf8 = b"\xe2\x95\x90" in sent   # a double horizontal line in UTF-8
    cp437 = b"\xcd\xcd" in sent       # the same in code page 437
    frames = "utf-8" if utf8 and not cp437 else "cp437" if cp437 and not utf8 else "mixed or none"
    if len(answers) != 2 or answers[0][0] != answers[1][0]:
        print(f"answers {answers}, frames {frames}")
    else:
        print(f"moved {answers[1][1] - answers[0][1]}, frames {frames}")
    return 0


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    if command == "relay":
        sys.exit(relay(int(args[0]), int(args[1]), args[2]))
    if command == "wait":
        sys.exit(wait(args[0], args[1]))
    sys.exit(charset(args[0]))
