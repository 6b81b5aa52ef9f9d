#!/usr/bin/env bash
# The door started in the background of a job-control shell (bash -i in a
# tmux pane, `scrawlmark &`), its caller on the telnet listener: the
# terminal belongs to the shell, so the door must not stop for it (SIGTTOU,
# state T). It runs without the sysop's screen, says so on standard error,
# takes its caller and ends on SIGTERM. Once with the shell's terminal set
# to stop background writers (stty tostop), where even that line must not
# stop it.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/remote_lib.sh"
. "$here/lib/tmux.sh"
caller_install
trap remote_cleanup EXIT

state_of() { ps -o stat= -p "$1" 2>/dev/null | tr -d ' '; }

for stty_mode in -tostop tostop; do
  remote_dir uart
  port="$(free_port)"
  cat > "$dir/caller.json" <<JSON
[
  {"waitCursor": [77, 22], "timeout": 20},
  {"waitHangup": 30}
]
JSON
  tmux_start "scrawl-bg-$$" "$dir" "env -i PATH=$PATH HOME=$HOME TERM=xterm-256color bash --norc --noprofile -i"
  sleep 0.5
  # Standard error is the terminal: the door's line about it shows there.
  type_text "stty $stty_mode; SCRAWLMARK_COM1=telnet:127.0.0.1:$port $bin & echo \$! > door.pid"
  send Enter
  for _ in $(seq 1 50); do [ -s "$dir/door.pid" ] && break; sleep 0.1; done
  pid="$(cat "$dir/door.pid")"
  timeout 60 node "$caller_dir/caller.mjs" --line "telnet:127.0.0.1:$port" "$dir/caller.json" > "$dir/caller.out" 2>&1 &
  caller_job=$!
  for _ in $(seq 1 100); do grep -q '^ok 1 ' "$dir/caller.out" 2>/dev/null && break; sleep 0.1; done
  state="$(state_of "$pid")"
  case "$state" in
    T*) rfail "$stty_mode: the door in the background stopped (state $state)" ;;
    "") fail "$stty_mode: the door in the background is gone" ;;
  esac
  grep -q '^ok 1 ' "$dir/caller.out" || rfail "$stty_mode: the caller never reached the wall's question"
  # (joined: the line wraps at the pane's width)
  screen_text | tr -d '\n' | grep -q "Started in the background of its terminal: running without the sysop's screen." ||
    fail "$stty_mode: the door did not say on standard error that it runs without the sysop's screen"
  # Nothing of the door's screen is drawn over the shell's.
  screen_text | grep -q "Checking for RIP" && fail "$stty_mode: the door drew its screen in the background"
  start="$(now_ms)"
  kill -TERM "$pid"
  for _ in $(seq 1 40); do [ -z "$(state_of "$pid")" ] && break; sleep 0.05; done
  [ -z "$(state_of "$pid")" ] || rfail "$stty_mode: SIGTERM did not end the door (state $(state_of "$pid"))"
  took=$(( $(now_ms) - start ))
  wait "$caller_job" || { caller_job=""; rfail "$stty_mode: the caller was not let go"; }
  caller_job=""
  check_files
  tmux_stop; TMUX_NAME=""
  echo "PASS $stty_mode: in the background, headless, ended $took ms after SIGTERM"
  rm -rf "$dir"
done
