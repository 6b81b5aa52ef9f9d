#!/usr/bin/env bash
# The caller drops the carrier at several points of a visit, on every kind
# of line and with both serial back ends: at the Y/N question, while typing
# the line, right after answering S, and once the door has shown the S. The
# door must end within a few seconds with exit code 0, and leave the wall
# and the log whole: 13 lines, whole entries, and a save answered with S
# either entirely in both files or in neither.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/remote_lib.sh"
caller_install
trap stop_pty_link EXIT

limit_ms=3000
cases=(
  "pty    drop-question uart"
  "pty    drop-typing   fossil"
  "pty    drop-save     uart"
  "pty    drop-saving   fossil"
  "telnet drop-question fossil"
  "telnet drop-typing   uart"
  "telnet drop-save     fossil"
  "telnet drop-saving   uart"
  "stdio  drop-question uart"
  "stdio  drop-typing   fossil"
  "stdio  drop-save     uart"
  "stdio  drop-saving   fossil"
)
for c in "${cases[@]}"; do
  read -r kind point backend <<< "$c"
  remote_dir "$backend"
  "$py" "$here/lib/remote_script.py" "$point" "$dir" > "$dir/drop.json"
  port="$(free_port)"
  extra=()
  case "$kind" in
    pty)
      start_pty_link
      start_door "tty:$dir/pA"
      line="tty:$dir/pB"; extra=(--hangup-pid "$link_pid") ;;
    telnet)
      start_door "telnet:127.0.0.1:$port"
      line="telnet:127.0.0.1:$port" ;;
    stdio)
      start_stdio_door "$port"
      line="tcp:127.0.0.1:$port" ;;
  esac
  run_caller "$line" "$dir/drop.json" "${extra[@]}" || rfail "$c: the caller failed before its hang-up"
  hung_up="$(now_ms)"
  code="$(wait_code "$dir/.exit-code" 10)"
  took=$(( $(now_ms) - hung_up ))
  [ "$code" = 0 ] || rfail "$c: the door's exit code is $code"
  [ "$took" -le "$limit_ms" ] || rfail "$c: the door took $took ms to end after the hang-up"
  wait "$door_job" 2>/dev/null || true
  link_pid=""
  case "$point" in
    drop-save) outcome="$(check_files --maybe "Dropped right after S")" ;;
    drop-saving) outcome="$(check_files --maybe "Dropped while saving")" ;;
    *) check_files; outcome="nothing saved" ;;
  esac
  printf 'PASS %-6s %-13s %-6s ended in %4d ms, wall and log whole (%s)\n' "$kind" "$point" "$backend" "$took" "$outcome"
  [ -n "${KEEP:-}" ] || rm -rf "$dir"
done
