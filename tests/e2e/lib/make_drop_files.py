#!/usr/bin/python3
"""Writes, into a node directory, one drop file per BBS type that describes a
local caller, the way the BBS software writes it (CR LF lines, a Ctrl-Z at
the end, file names in the case the software uses). Prints one line per
type: BBSTYPE word, file name, expected first and last name, node."""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_visit import crlf  # noqa: E402


def dos(lines):
    """A drop file as DOS programs write one: CR LF lines and Ctrl-Z."""
    return crlf(lines) + b"\x1a"


def numbered(n, values):
    lines = [""] * n
    for k, v in values.items():
        lines[k - 1] = v
    return lines


def mbf(value):
    """A Microsoft Binary Format single for a whole number."""
    if value == 0:
        return b"\0\0\0\0"
    sign = 0x80 if value < 0 else 0
    value = abs(value)
    exp = math.floor(math.log2(value))
    frac = int(round((value / 2 ** exp - 1) * 2 ** 23))
    return bytes([frac & 0xFF, (frac >> 8) & 0xFF, ((frac >> 16) & 0x7F) | sign, exp + 129])


def pcb12():
    rec = bytearray(b" " * 128)
    rec[10:12] = b"L "
    rec[14:39] = b"PETE PCB".ljust(25)
    rec[57:58] = b"1"
    rec[72:76] = mbf(36000)
    rec[76:80] = mbf(7200)
    rec[80:84] = mbf(36000)
    return bytes(rec)


def pcb14():
    rec = bytearray(b" " * 128)
    rec[11:12] = b"Y"
    rec[13:18] = b"0    "
    rec[18:23] = b"Local"
    rec[25:40] = b"PAULA".ljust(15)
    rec[84:109] = b"PAULA BOARD".ljust(25)
    rec[109:111] = struct.pack("<h", 100)
    rec[125:126] = b"0"
    rec[127] = 0
    return bytes(rec)


FILES = [
    ("DOORSYS", "door.sys", dos(numbered(20, {1: "COM0:", 5: "0", 10: "JOHN DOE", 15: "10", 19: "120", 20: "GR"})), "JOHN", "DOE", 1),
    ("QUICK", "Dorinfo1.def", dos(numbered(12, {4: "COM0", 5: "0 BAUD", 7: "Mary", 8: "Quick", 10: "1", 12: "90"})), "MARY", "QUICK", 1),
    ("RBBS", "DORINFO1.DEF", dos(numbered(12, {4: "COM0", 5: "LOCAL", 7: "Rob", 8: "Rbbs", 10: "2", 12: "90"})), "ROB", "RBBS", 1),
    ("PCB12", "PCBOARD.SYS", pcb12(), "PETE", "PCB", 1),
    ("PCB14", "pcboard.sys", pcb14(), "PAULA", "BOARD", 1),
    ("PCB15", "PCBoard.Sys", pcb14(), "PAULA", "BOARD", 1),
    ("WWIV", "CHAIN.TXT", dos(numbered(23, {2: "Will Wiv", 14: "1", 15: "0", 16: "  7200.00", 20: "0", 21: "0", 22: "Wiv Board", 23: "Sy Sop"})), "WILL", "WIV", 1),
    ("PHOENIX", "INFO.BBS", dos(numbered(9, {1: "Phoe Nix", 2: "0", 3: "0", 5: "TRUE", 7: "100", 8: "TRUE"})), "PHOE", "NIX", 1),
    ("CALLINFO", "CALLINFO.BBS", dos(numbered(31, {1: "Cal Info", 4: "10", 5: "100", 6: "COLOR", 28: "LOCAL", 29: "COM0", 31: "0"})), "CAL", "INFO", 1),
    ("SPITFIRE", "sfdoors.dat", dos(numbered(11, {2: "Spit Fire", 5: "0", 6: "0", 7: "100", 10: "TRUE", 11: "10"})), "SPIT", "FIRE", 1),
    ("2AM", "jumper.dat", dos(numbered(16, {5: "Jump", 6: "Er", 8: "100", 9: "0", 10: "0", 16: "TRUE"})), "JUMP", "ER", 1),
    ("TRIBBS", "tribbs.sys", dos(numbered(14, {2: "Tri Bbs", 6: "Y", 7: "100", 11: "2", 12: "0", 13: "0", 14: "0"})), "TRI", "BBS", 2),
]


def main():
    base = sys.argv[1]
    for word, name, data, first, last, node in FILES:
        d = os.path.join(base, word.lower())
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
        print(word, d, first, last, node)


if __name__ == "__main__":
    main()
