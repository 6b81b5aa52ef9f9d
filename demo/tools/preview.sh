#!/usr/bin/env bash
# Renders one section of a screen file in an 80x25 terminal and prints what
# the screen then shows, so the art can be checked without a BBS.
#
#   tools/preview.sh [-e] [-d] SECTION [SCREENFILE [WALLFILE]]
#
#   -e  keep the colours in the capture (tmux capture-pane -e)
#   -d  also play the door's part on top of the section: the wall lines from
#       row 8, the question's answer, the typed line and its save prompt, or
#       the <Enter> prompt, at the places where the door writes them
#
# The capture is printed between two rulers of column numbers; rows are
# numbered on the left. The pane's cursor position is printed last.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
colours=""
door=0
while getopts "ed" opt; do
    case "$opt" in
        e) colours="-e" ;;
        d) door=1 ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
section="${1:?section character (1, 2 or 3)}"
screen="${2:-$here/../ansi.dat}"
wall="${3:-$here/../scrawlmk.dat}"

work="$(mktemp -d /tmp/scrawl-preview-XXXXXX)"
socket="preview-$$"
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    # tmux leaves the socket file of a server it stopped.
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
    rm -rf "$work"
}
trap cleanup EXIT

python3 - "$section" "$screen" "$wall" "$door" >"$work/screen.cp437" <<'PY'
import sys

section, screen_path, wall_path, door = sys.argv[1].encode(), sys.argv[2], sys.argv[3], sys.argv[4] == "1"
out = sys.stdout.buffer

def section_bytes(data, marker):
    # The door's scan: the first run of lines that carry the marker; the
    # marker itself is never shown. A Ctrl-Z ends the file.
    data = data.split(b"\x1a", 1)[0]
    shown, inside = bytearray(), False
    for line in data.splitlines(keepends=True):
        if line[:1] == marker:
            inside = True
            shown += line[1:]
        elif inside:
            break
    return bytes(shown)

PC_TO_ANSI = [30, 34, 32, 36, 31, 35, 33, 37]
CODES = "1234567890!@#$%"

def fore(colour):
    bright = "1;" if colour >= 8 else ""
    return f"\x1b[0;{bright}{PC_TO_ANSI[colour & 7]}m".encode()

def coded(text):
    # Grave accent and a code character set the foreground, as on the wall.
    result, i = bytearray(), 0
    while i < len(text):
        if text[i:i + 1] == b"`" and i + 1 < len(text) and chr(text[i + 1]) in CODES:
            result += fore(CODES.index(chr(text[i + 1])) + 1)
            i += 2
        else:
            result.append(text[i])
            i += 1
    return bytes(result)

def goto(row, col):
    return f"\x1b[{row};{col}H".encode()

with open(screen_path, "rb") as f:
    out.write(section_bytes(f.read(), section))
if door:
    wall = []
    with open(wall_path, "rb") as f:
        wall = f.read().split(b"\x1a", 1)[0].split(b"\r\n")
    wall = (wall + [b""] * 13)[:13]
    if section in (b"1", b"3"):
        out.write(goto(8, 1))
        for line in wall:
            out.write(coded(line) + b"\r\n")
        if section == b"1":
            out.write(fore(4) + goto(22, 77) + b"Y")
        else:
            out.write(coded(b"`%<`@E`4nter`%>"))
    elif section == b"2":
        typed = b"Greetings from the preview, where every line is a test line."
        out.write(goto(10, 1) + fore(15) + typed + b"\r\n")
        out.write(goto(12, 1) + coded(b"`!" + typed[:64]) + b"\r\n")
        out.write(coded(b"`4(`@S`4)ave (`@A`4)bort (`@R`4)eWrite [ ]"))
        out.write(goto(13, 27) + fore(4) + b"S")
PY
iconv -f CP437 -t UTF-8 "$work/screen.cp437" >"$work/screen.txt"

# A private server with no configuration and no status line, so the pane is
# exactly 80 by 25. The pane shows the bytes raw (no newline translation)
# and then signals that it is done.
tmux -L "$socket" -f /dev/null new-session -d -s preview -x 80 -y 25 \
    "stty raw -echo; cat '$work/screen.txt'; tmux -L '$socket' wait-for -S shown; sleep 600" \; \
    set -g status off \; resize-window -x 80 -y 25
tmux -L "$socket" wait-for shown
sleep 0.2

ruler="    ....+....1....+....2....+....3....+....4....+....5....+....6....+....7....+....8"
echo "$ruler"
tmux -L "$socket" capture-pane -p $colours -t preview | awk '{ printf "%3d|%s\n", NR, $0 }'
echo "$ruler"
tmux -L "$socket" display-message -p -t preview 'pane #{pane_width}x#{pane_height}, cursor at column #{e|+:#{cursor_x},1}, row #{e|+:#{cursor_y},1}'
