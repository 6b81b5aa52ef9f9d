#!/usr/bin/env bash
# The sysop's keys with a remote caller: the door in a tmux pane as the
# sysop's screen, a headless terminal emulator as the caller on the telnet
# listener. F1 shows the key help on row 25, F7 and F8 move the time left,
# F10 ejects the caller, who sees the eject message; then a caller whose
# time runs out: the door ends by itself.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/remote_lib.sh"
. "$here/lib/tmux.sh"
caller_install

trap remote_cleanup EXIT

# Minutes shown on the status row (column 74 on: "MM:SS").
shown_minutes() { screen_row 25 | cut -c74-80 | sed 's/:.*//; s/ //g'; }
wait_minutes() {  # $1 = minutes expected
  for _ in $(seq 1 60); do [ "$(shown_minutes)" = "$1" ] && return 0; sleep 0.1; done
  rfail "row 25 shows '$(screen_row 25)', not $1 minutes"
}

# --- F1, F7, F8 and F10 ------------------------------------------------------
remote_dir uart
port="$(free_port)"
cat > "$dir/keys.json" <<JSON
[
  {"waitCursor": [77, 22], "timeout": 20},
  {"waitText": "The SYSOP has terminated the game and is returning you to the BBS!", "timeout": 30},
  {"expectCells": {"row": 24, "col": 1, "text": "The SYSOP has terminated the game", "fg": 15, "bg": 0}},
  {"waitHangup": 10}
]
JSON
tmux_start "scrawl-sysop-keys-$$" "$dir" "SCRAWLMARK_COM1=telnet:127.0.0.1:$port $bin"
trap remote_cleanup EXIT
sleep 0.5
timeout 60 node "$caller_dir/caller.mjs" --line "telnet:127.0.0.1:$port" "$dir/keys.json" > "$dir/caller.out" 2>&1 &
caller_job=$!
for _ in $(seq 1 200); do [ "$(cursor_pos)" = "77 22" ] && break; sleep 0.1; done
[ "$(cursor_pos)" = "77 22" ] || rfail "the sysop's screen never reached the question"
start="$(shown_minutes)"
[ -n "$start" ] || rfail "no time left on row 25: '$(screen_row 25)'"

send F1
for _ in $(seq 1 40); do screen_row 25 | grep -q '^ F1=Help Toggel' && break; sleep 0.1; done
screen_row 25 | grep -q '^ F1=Help Toggel .* F2=Chat .* F7=+5Min .* F8=-5Min .* F10=Eject ' ||
  rfail "F1: row 25 shows '$(screen_row 25)'"
send F1
for _ in $(seq 1 40); do screen_row 25 | grep -q '^JOHN SMITH' && break; sleep 0.1; done
screen_row 25 | grep -q '^JOHN SMITH' || rfail "the second F1 did not bring the name back: '$(screen_row 25)'"

send F7
wait_minutes $((start + 5))
send F8
send F8
wait_minutes $((start - 5))

send F10
wait "$caller_job" || { caller_job=""; rfail "the caller did not see the eject message"; }
caller_job=""
code="$(wait_exit "$dir" 10)"
[ "$code" = 0 ] || rfail "F10: the door's exit code is $code"
cmp -s "$dir/scrawlmk.dat" "$dir/wall.before" || rfail "the eject changed the wall"
tmux_stop; TMUX_NAME=""
echo "PASS F1, F7, F8 and F10 with a remote caller"
rm -rf "$dir"

# --- a caller whose time runs out -------------------------------------------
remote_dir uart
# One minute left: the door ends at the first refresh after it is used up.
"$py" - "$dir" <<'PY'
import sys
path = sys.argv[1] + "/DOOR.SYS"
lines = open(path, "rb").read().split(b"\r\n")
lines[18] = b"1"
open(path, "wb").write(b"\r\n".join(lines))
PY
port="$(free_port)"
cat > "$dir/timeout.json" <<JSON
[
  {"waitCursor": [77, 22], "timeout": 20},
  {"waitHangup": 120}
]
JSON
# The helpers' one-minute limits would end the door and the caller first.
rm -f "$dir/.exit-code"
(
  cd "$dir"
  code=0
  SCRAWLMARK_HEADLESS=1 SCRAWLMARK_COM1="telnet:127.0.0.1:$port" timeout 150 "$bin" \
    </dev/null >"$dir/door.out" 2>"$dir/door.err" || code=$?
  echo "$code" > "$dir/.exit-code"
) &
door_job=$!
sleep 0.5
timeout 150 node "$caller_dir/caller.mjs" --line "telnet:127.0.0.1:$port" "$dir/timeout.json" > "$dir/caller.out" 2>&1 ||
  rfail "the caller was not let go when the time ran out"
expect_door_end 10
cmp -s "$dir/scrawlmk.dat" "$dir/wall.before" || rfail "the time-out changed the wall"
echo "PASS a caller whose time runs out leaves by itself"
rm -rf "$dir"
