#!/usr/bin/env bash
# Whole visits of a remote caller over the door's telnet listener: the
# caller is a headless terminal emulator on a TCP connection that answers
# the door's telnet negotiation. Once with the built-in serial driver and
# Enter sent as CR NUL, once through the FOSSIL driver with Enter as CR LF,
# and once with the built-in driver on a card jumpered to IRQ 2 (which an
# AT delivers as IRQ 9 to the IRQ 2 vector).
# The caller reads its screen cell by cell: the wall in its colours, the
# prompts at their places, the saved line on the wall; afterwards the wall
# and the log hold the save and nothing else.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/remote_lib.sh"
caller_install

for run in "uart crnul" "fossil crlf" "uart crlf 2"; do
  read -r backend enter irq <<< "$run"
  remote_dir "$backend"
  [ -z "$irq" ] || printf 'PORT1 3F8 %s\r\n' "$irq" >> "$dir/Scrawlmk.ctl"
  port="$(free_port)"
  "$py" "$here/lib/remote_script.py" visit "$dir" > "$dir/visit.json"
  start_door "telnet:127.0.0.1:$port"
  run_caller "telnet:127.0.0.1:$port" "$dir/visit.json" --enter "$enter" || rfail "$backend: the caller's visit failed"
  expect_door_end 10
  check_files --saved "Hello.from afar"
  echo "PASS telnet visit, $backend back end, Enter as $enter${irq:+, IRQ $irq}"
  [ -n "${KEEP:-}" ] || rm -rf "$dir"
done
