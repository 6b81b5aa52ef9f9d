#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets (corpus/<target>/): small
inputs built like the test fixtures and the demo door directory, so that
each fuzzing run starts from inputs that reach deep into its reader. Run it
again after changing a target's input layout."""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, os.path.join(root, "tests", "e2e", "lib"))
import make_drop_files as drops  # noqa: E402


def dos(lines):
    return b"".join(l.encode("latin-1") + b"\r\n" for l in lines)


def write(target, name, data):
    d = os.path.join(here, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


ESC = b"\x1b"

# The control file.
with open(os.path.join(root, "demo", "Scrawlmk.ctl"), "rb") as f:
    write("control_file", "demo", f.read())
write("control_file", "keys", dos([
    "bbstype quick", "BBSNAME   My   Board  ", "PORT2 2F8 3", "PORT3 $3E8", "STATFORE 300",
    "A;", " ;x", "  ;X", "BBSTYPE\tQUICK", "SYSOPFIRST " + "N" * 40, "MAXTIME $FFFF",
    "LOCKBAUD -19200", "COMPORT 2", "XFOSSIL", "MONO", "COLOR1", "CHARSET utf-8", "INACTIVITY 5",
]) + b"\x1aafter")
write("control_file", "stops", dos(["STATUS OFF", "BBSTYPE PCB14", "STATUS MAYBE", "BBSTYPE QUICK"]))
write("control_file", "unix", b"BBSTYPE DOORSYS\nSTATUS OFF\n")

# The command line: one argument per line.
write("command_line", "switches", b"/N2\n/PC:\\BBS\\NODE1\n/C1\n/B38400\n/L\n/M1\n/R\n/V\n/W\n/E")
write("command_line", "odd", b"2\n/p\n/MABC\n/N999\n/B$FFFFFFFF\n/\n-x\n/P/home/bbs/node1\\")

# Text drop files: the first byte picks the reader (see drop_file_fuzz.cpp).
text_types = {"QUICK": 0, "WWIV": 1, "RBBS": 2, "PHOENIX": 3, "CALLINFO": 4,
              "DOORSYS": 5, "SPITFIRE": 6, "2AM": 7, "TRIBBS": 8}
for word, name, data, *_ in drops.FILES:
    if word in text_types:
        write("drop_file", word.lower(), bytes([text_types[word]]) + data)
    elif word.startswith("PCB"):
        write("pcboard", word.lower(), bytes([{"PCB12": 0, "PCB15": 1, "PCB14": 2}[word]]) + data)
write("drop_file", "doorsys-remote", bytes([5]) + dos(
    ["COM2:", "", "", "", "38400", "", "", "", "", "john van der berg", "", "", "", "", "100", "", "", "",
     "120", "RIP", "after"]))

# Screen files: marker, graphics mode, then the file.
with open(os.path.join(root, "demo", "ansi.dat"), "rb") as f:
    demo = f.read()
write("screen_file", "demo-wall", b"1\x03" + demo[:1500])
write("screen_file", "sections", b"2\x03" + b"1one\r\n2" + ESC + b"[1;33mtwo\r\n2" + ESC + b"[5;10Hmore\r\n3three\r\n")

# The ANSI emulator: four window bytes, then the bytes shown.
window = bytes([0, 0, 79, 23])
write("ansi_emulator", "moves", window + ESC + b"[10;20Hx" + ESC + b"[100;5H" + ESC + b"[3C" + ESC + b"[H" +
      ESC + b"[;H" + ESC + b"[5A" + ESC + b"[2B" + ESC + b"[s" + ESC + b"[u")
write("ansi_emulator", "colours", window + ESC + b"[31m" + ESC + b"[1mA" + ESC + b"[0;1;34mB" + ESC +
      b"[44m" + ESC + b"[5m" + ESC + b"[0m" + ESC + b"[2J" + ESC + b"[K")
write("ansi_emulator", "odd", bytes([10, 5, 30, 10]) + ESC + b"[?7hHello" + ESC + b"x\t\x0cab" + ESC +
      b"[12\x0c;3H\r" + ESC + b"[" + b"9" * 300 + b"m")

# Coded texts.
write("color_writer", "wall", b"`%JOHN S. :      `5Hello")
write("color_writer", "prompt", b"`4(`@S`4)ave (`@A`4)bort (`@R`4)eWrite [ ]")
write("color_writer", "odd", b"a`\x00``x`` `0`!`#`$ end`")

# Line input: keys (0 and a scan code is an extended key).
write("line_input", "stacked", b"a;b;c\ra;;b\rtyped\r;\r")
write("line_input", "editing", b"\bab\bc\r\x1b[A\t\x7f\xe9\r\x00\x48k\x01\x0ez\r")
write("line_input", "long", b"w" * 300 + b"\r")

# The caller's bytes through the UART: the first byte says typed or flood.
write("uart_input", "typed", b"\x00" + b"yHello wall\r\x1b[A\x00\x01\x0e\xff\x08s")
write("uart_input", "flood", b"\x01" + bytes(range(256)) * 10)

# Telnet from a client.
IAC, SB, SE, WILL, DO, DONT, WONT = 255, 250, 240, 251, 253, 254, 252
write("telnet", "negotiation", bytes([IAC, DO, 1, IAC, DO, 3, IAC, WILL, 24, IAC, WONT, 34]) + b"hello\r\nx\r\0y")
write("telnet", "subneg", bytes([IAC, SB, 24, 0]) + b"xterm" + bytes([IAC, SE]) + b"a" + bytes([IAC, IAC]) +
      b"b\r" + bytes([IAC, 241]) + b"\n" + bytes([IAC, SB, 31, 0, 80, 0, 25, IAC, SE]))
write("telnet", "plain", b"y\rHello\r\nS\r\0N")

# FTN packets: the 58-byte header in its three forms, packed messages, the
# closing zero word. (corpus/ftn_packet/writer is the door's own writer's
# output, a line as it leaves for the tosser.)
import struct  # noqa: E402


def packet(form, texts, orig=(21, 1, 100, 7), dest=(21, 1, 100, 0), password=b"secret"):
    zone, net, node, point = orig
    dzone, dnet, dnode, dpoint = dest
    plus = form != "type2"
    head = struct.pack("<12H", node, dnode, 2026, 11, 25, 11, 2, 54, 0, 2,
                       0xFFFF if form == "fsc0048" else net, dnet)
    head += b"\xfe\x01" + password.ljust(8, b"\0") + struct.pack("<2H", zone, dzone)
    if plus:
        head += struct.pack("<2H", net if form == "fsc0048" else 0, 0x0100) + b"\x01\x00"
        head += struct.pack("<6H", 0x0001, zone, dzone, point if plus else 0, dpoint, 0) + b"\0\0"
    else:
        head += b"\0" * 20
    body = b""
    for text in texts:
        body += struct.pack("<7H", 2, node, dnode, net, dnet, 0x0100, 0)
        body += b"25 Dec 26  11:02:54".ljust(20, b"\0") + b"All\0Anna Bell\0Wall\0" + text + b"\0"
    return head + body + b"\0\0"


echo_text = (b"AREA:WALL\r\x01MSGID: 21:1/100.7 0000abcd\r\x01CHRS: UTF-8 4\r\x01TZUTC: 0100\r"
             b"\x01PID: X 1.0\r\x01WALLCOLOR: 4\r`4Hello \xc3\xa9\r---\r * Origin: A BBS (21:1/100.7)\r"
             b"SEEN-BY: 1/100\r\x01PATH: 1/100\r")
write("ftn_packet", "type2", packet("type2", [b"AREA:WALL\rplain\r", echo_text], orig=(21, 1, 200, 0)))
write("ftn_packet", "fsc0039", packet("fsc0039", [echo_text]))
write("ftn_packet", "fsc0048", packet("fsc0048", [echo_text, b"AREA:WALL\rtwo\r"]))
for charset in range(5):
    write("ftn_body", "echo-%d" % charset, bytes([charset]) + echo_text)
write("ftn_body", "foreign", b"\x01" + b"\x01MSGID: 21:3/7@fsxnet 1A2b\r\r   \rsoft\n line\r--- Ed\r"
      b" * Origin: Joe's (c) (21:3/7)\r\xe2\x96\x88\xc3")
write("ftn_flow", "crashmail", b"\x05^/var/spool/ftn/pkt/2e4fa100.pkt\n^/var/spool/ftn/pkt/2e4fa101.pkt\n")
write("ftn_flow", "mixed", b"\xa6^/p/1.pkt\r\n/files/b.su0\n#/p/t.pkt\n~/p/old.pkt\n!note\r\n\n@/f/keep\n^/p/1.pkt\n-last")
# A From name, a zero byte, a text line, after the byte that picks the charset.
write("remote_line", "plain", b"\x00John Smith\x00Hello `4there\x1b[2J")
write("remote_line", "utf8", b"\x01J\xc3\xb6rg \xe2\x86\x90 M\x00\xe2\x86\x90 arrow \x1b(B x\x7f")
write("remote_line", "latin1", b"\x02\xe9t\xe9\x00\x1b[1;31mred\x07")
