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
