#!/usr/bin/python3
"""Reads the colours of character cells off a screenshot of the wall's web
page (scrawlmark --export-wall html), with a small PNG decoder of its own.

  png_cells.py SHOT.png CHECKS.json [--phone]
      CHECKS.json: {"grid": {"line": L, "rgb": "#rrggbb", "next_column": C,
                             "next_rgb": "#rrggbb", "pitch_line": P,
                             "pitch_rgb": "#rrggbb"},
                    "cells": [[line, column, "#rrggbb"], ...]}
      The grid comes from the page itself: wall line L starts with a full
      block (CP437 219) in the colour rgb and has another in next_rgb at
      column C, which give the left edge, the width of a cell and the middle
      of line L; line P also starts with a full block, in pitch_rgb, which
      gives the height of a line. Each cell
      (wall line, column, both from 1) is then read at its middle and must
      show the colour exactly: a full block is one solid colour and a blank
      is the page's black. Prints each cell and exits 1 on a mismatch.

With --phone the page was shot at a phone's width: cells may be as narrow
as 3 px, and the wall's 80 columns must end inside the screenshot (the page
fits the screen, nothing to scroll sideways).

A full block is used because its middle is solid whatever the font's
anti-aliasing; letters are not read.
"""
import json
import struct
import sys
import zlib


def decode_png(path):
    """Width, height and rows of (r, g, b) for an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path} is not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f"{path}: unsupported PNG (depth {depth}, colour type {colour}, interlace {interlace})")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, k = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[k]
        line = bytearray(raw[k + 1:k + 1 + stride])
        k += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def hex_of(c):
    return "#%02x%02x%02x" % c


def first_pixel(rows, colour):
    """The topmost, then leftmost, pixel of that exact colour."""
    for y, row in enumerate(rows):
        for x, c in enumerate(row):
            if c == colour:
                return x, y
    sys.exit(f"no pixel of {hex_of(colour)} in the screenshot")


def grid(rows, g):
    """Left edge and width of a cell, middle of line g["line"], line height.
    Edges are measured between two blocks of the same line and between two
    lines, so that anti-aliased edges cancel out."""
    colour, other, pitch_colour = rgb(g["rgb"]), rgb(g["next_rgb"]), rgb(g["pitch_rgb"])
    x, y0 = first_pixel(rows, colour)
    y1 = y0
    while y1 + 1 < len(rows) and rows[y1 + 1][x] == colour:
        y1 += 1
    mid_y = (y0 + y1) // 2
    row = rows[mid_y]
    x0 = x
    while x0 > 0 and row[x0 - 1] == colour:
        x0 -= 1
    xn = next((i for i in range(x0, len(row)) if row[i] == other), None)
    if xn is None:
        sys.exit(f"no {hex_of(other)} block right of the {hex_of(colour)} one on wall line {g['line']}")
    cell_w = (xn - x0) / (g["next_column"] - 1)
    mid_x = int(x0 + cell_w / 2)
    yp = next((y for y in range(y1 + 1, len(rows)) if rows[y][mid_x] == pitch_colour), None)
    if yp is None:
        sys.exit(f"no {hex_of(pitch_colour)} block below wall line {g['line']} in column 1")
    line_h = (yp - y0) / (g["pitch_line"] - g["line"])
    return x0, cell_w, mid_y, line_h, y1 - y0 + 1


def main():
    phone = "--phone" in sys.argv[3:]
    width, _, rows = decode_png(sys.argv[1])
    with open(sys.argv[2]) as f:
        checks = json.load(f)
    g = checks["grid"]
    x0, cell_w, mid_y, line_h, block_h = grid(rows, g)
    print(f"grid: left edge {x0}px, cell {cell_w:.2f}px wide, line {line_h:.2f}px high, "
          f"block {block_h}px high, line {g['line']} at y {mid_y:.1f}")
    if not ((3 if phone else 6) <= cell_w <= 16 and cell_w < line_h <= 3 * cell_w):
        print("FAIL: the cells are not a monospace text grid")
        return 1
    if phone and x0 + 80 * cell_w > width:
        print(f"FAIL: the 80 columns end at {x0 + 80 * cell_w:.0f}px, past the screen's {width}px")
        return 1
    bad = 0
    for line, column, want in checks["cells"]:
        x = int(x0 + (column - 0.5) * cell_w)
        y = int(mid_y + (line - g["line"]) * line_h)
        got = rows[y][x]
        ok = got == rgb(want)
        bad += not ok
        print(f"{'ok' if ok else 'FAIL'} line {line} column {column} at ({x},{y}): {hex_of(got)}, expected {want}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
