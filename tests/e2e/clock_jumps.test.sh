#!/usr/bin/env bash
# The caller's time against a wall clock that jumps: the door runs under
# libfaketime (the time of day faked, the monotonic clock left alone) in a
# tmux pane as the sysop's screen, in Berlin's time zone, with a telnet
# caller at the wall's question. Summer time begins (02:00 becomes 03:00)
# and ends (03:00 becomes 02:00), the clock is set 3 h forward and back by
# hand, midnight passes: the status row keeps counting the caller's own
# minutes down and nobody is sent back to the BBS for it.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/remote_lib.sh"
. "$here/lib/tmux.sh"
caller_install

faketime_lib="$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime\.so\.1$' | head -n 1)"
[ -n "$faketime_lib" ] || rfail "libfaketime is not installed (scripts/deps.sh installs it)"

# One door: $1 = name, $2 = Berlin time at start, $3 = minutes the caller
# has, $4 = seconds the clock jumps by hand once the door waits (0: none).
run_case() {
  local name="$1" start="$2" minutes="$3" jump="$4"
  TMUX_NAME="scrawl-clock-$name-$$"
  remote_dir uart
  "$py" - "$dir" "$minutes" <<'PY'
import sys
d, minutes = sys.argv[1], sys.argv[2].encode()
lines = open(d + "/DOOR.SYS", "rb").read().split(b"\r\n")
lines[18] = minutes
open(d + "/DOOR.SYS", "wb").write(b"\r\n".join(lines))
# The door's own limit would cut the minutes the BBS gives.
with open(d + "/Scrawlmk.ctl", "ab") as f:
    f.write(b"MAXTIME " + minutes + b"\r\n")
PY
  local offset; offset=$(( $(TZ=Europe/Berlin date -d "$start" +%s) - $(date +%s) ))
  printf "%+d\n" "$offset" > "$dir/faketime"
  local port; port="$(free_port)"
  cat > "$dir/caller.json" <<JSON
[
  {"waitCursor": [77, 22], "timeout": 20},
  {"waitHangup": 60}
]
JSON
  tmux_start "$TMUX_NAME" "$dir" "env TZ=Europe/Berlin LD_PRELOAD=$faketime_lib FAKETIME_TIMESTAMP_FILE=$dir/faketime" \
    "FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 SCRAWLMARK_COM1=telnet:127.0.0.1:$port $bin 2>$dir/door.err"
  sleep 0.5
  timeout 60 node "$caller_dir/caller.mjs" --line "telnet:127.0.0.1:$port" "$dir/caller.json" > "$dir/caller.out" 2>&1 &
  caller_job=$!
  for _ in $(seq 1 200); do [ "$(cursor_pos)" = "77 22" ] && break; sleep 0.1; done
  [ "$(cursor_pos)" = "77 22" ] || rfail "$name: the sysop's screen never reached the question"
  [ "$jump" = 0 ] || printf "%+d\n" "$(( offset + jump ))" > "$dir/faketime"
  # The switch (4 s after the start) or the jump has happened by now.
  sleep 7
  [ ! -s "$dir/.exit-code" ] || rfail "$name: the door ended: $(cat "$dir/door.err")"
  local shown; shown="$(screen_row 25 | cut -c74-80 | tr -d ' ')"
  local m="${shown%%:*}" s="${shown##*:}"
  # 8 to 25 s of the caller's time are used: the row counts down from
  # (minutes - 1):60.
  [ "$m" = "$((minutes - 1))" ] && [ "${s#0}" -ge 35 ] && [ "${s#0}" -le 52 ] ||
    rfail "$name: row 25 shows '$shown' with $minutes minutes (time of day $(TZ=Europe/Berlin date -d "@$(( $(date +%s) + offset + jump ))" +%T))"
  send F10
  wait "$caller_job" || rfail "$name: the caller was not sent back after F10"
  caller_job=""
  [ "$(wait_exit "$dir" 10)" = 0 ] || rfail "$name: the door's exit code is $(cat "$dir/.exit-code")"
  grep -q "Time limit" "$dir/door.err" && rfail "$name: $(cat "$dir/door.err")"
  tmux_stop
  echo "PASS $name: $minutes minutes, row 25 at $shown"
  rm -rf "$dir"
}

cases=(
  "spring-30 2026-03-29T01:59:56 30 0"
  "spring-60 2026-03-29T01:59:56 60 0"
  "spring-90 2026-03-29T01:59:56 90 0"
  "autumn-60 2026-10-25T02:59:56+02:00 60 0"
  "forward-3h 2026-06-15T11:59:56 60 10800"
  "back-3h 2026-06-15T11:59:56 60 -10800"
  "midnight-60 2026-12-31T23:59:56 60 0"
)
# Each case waits for its clock; they run side by side.
pids=()
for c in "${cases[@]}"; do
  # shellcheck disable=SC2086
  (run_case $c) &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
