#!/usr/bin/env bash
# A whole visit with a real telnet client as the caller: Debian's telnet runs
# in a private tmux server (80x25); keys are typed into its pane and its
# screen is read back. Twice, as the README tells a sysop to try it:
# - listener: the client connects to the door's telnet listener and takes
#   the door's offers (the door echoes, so the line shows each key once);
# - stdio: socat starts the door on the accepted socket (standard input and
#   output, no telnet spoken), and the client is put in character mode at
#   its prompt (Ctrl-], "mode character"), which also ends its local echo.
# Either way the client must send Enter its own way, show the wall in its
# colours and the prompts at their places, and the save lands in the wall
# and the log. The pane is a UTF-8 terminal, so the door translates its code
# page 437 for it (CHARSET UTF8): the screen file's frames show as box
# drawing.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/remote_lib.sh"
. "$here/lib/tmux.sh"
command -v telnet >/dev/null || rfail "telnet is not installed (scripts/deps.sh installs it)"
caller_install

visit() {  # $1 = listener | stdio
remote_dir uart
printf 'CHARSET UTF8\r\n' >> "$dir/Scrawlmk.ctl"
port="$(free_port)"
if [ "$1" = listener ]; then
  start_door "telnet:127.0.0.1:$port"
else
  start_stdio_door "$port"
fi
# Connect only once the door (or socat) listens: it takes a single caller.
wait_listening "$port"

mkdir "$dir/pane"
tmux_start "scrawl-telnet-$$-$1" "$dir/pane" "telnet 127.0.0.1 $port"
if [ "$1" = stdio ]; then
  wait_for 'Escape character is'
  send C-]
  wait_for '^telnet>'
  type_text "mode character"; send Enter
fi

expect_wall() {  # $1 = wall file
  local out=""
  for _ in $(seq 1 20); do
    out="$(screen_ansi | "$py" "$here/lib/compare_sysop.py" --wall "$1")" && return 0
    sleep 0.1
  done
  fail "the wall on the telnet client's screen: $out"
}

wait_cursor "77 22"
expect_wall "$dir/wall.before"
# The rows above and below the wall come from the screen file alone: they
# show what a terminal emulator shows for the section's bytes in code page
# 437, box drawing and all.
"$py" "$here/lib/remote_script.py" section "$dir/ansi.dat" 1 > "$dir/section1.bin"
node "$caller_dir/caller.mjs" --replay "$dir/section1.bin" --rows 25 > "$dir/section1.txt"
for row in 1 2 3 4 5 6 7 21 23 24; do
  expect_row "$row" "$(sed -n "${row}p" "$dir/section1.txt" | sed 's/ *$//')"
done
type_text "y"
wait_cursor "1 10"
type_text "From a real telnetX"; send C-h; send Enter  # BS; a DEL would become "."
wait_cursor "27 13"
expect_row 10 "From a real telnet"
expect_row 12 "From a real telnet"
expect_row 13 "(S)ave (A)bort (R)eWrite [ ]"
type_text "s"
wait_cursor "77 22"
expect_row 20 "JOHN S. :      From a real telnet"
expect_wall "$dir/scrawlmk.dat"
type_text "n"
wait_for 'Press A Key To Continue'
expect_row 3 "Now Returning To $("$py" -c 'import sys,re; print(re.search(rb"(?im)^BBSNAME (.*?)\r?$", open(sys.argv[1],"rb").read()).group(1).decode())' "$dir/Scrawlmk.ctl")......"
type_text "k"
expect_door_end 10
wait_for 'Connection closed by foreign host' 5
tmux_stop
check_files --saved "From a real telnet"
echo "PASS visit with Debian's telnet client ($1)"
[ -n "${KEEP:-}" ] || rm -rf "$dir"
}

visit listener
visit stdio
