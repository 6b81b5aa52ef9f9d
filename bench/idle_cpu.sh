#!/bin/bash
# How much processor time the door uses while it waits for a key.
#
# Runs the built door in a private tmux server (the sysop's terminal) on a
# copy of the demo directory, a local session: Enter at the local log-on
# takes the sysop's name, and the door then waits at the wall screen's
# question (cursor at column 77, row 22). Over the measuring time it reads
# the scheduler's count of the process's time on a processor
# (/proc/PID/schedstat, in nanoseconds) and prints the share of one
# processor core, judged against the target; beside it the user and system
# time from /proc/PID/stat, which counts whole clock ticks (too coarse for
# a tenth of a per cent), and the wake-ups a second.
#
# Usage: bench/idle_cpu.sh [path/to/scrawlmark] [seconds]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
door=${1:-$root/build/release/scrawlmark}
seconds=${2:-10}
target_percent=0.2

if [[ ! -x $door ]]; then
  echo "no door program at $door (build it, or give its path)" >&2
  exit 2
fi
door=$(cd "$(dirname "$door")" && pwd)/$(basename "$door")

work=$(mktemp -d /tmp/scrawl-idle-cpu.XXXXXX)
socket=$work/tmux.sock
pid=
# A local session has no carrier to lose, so the hang-up that closing tmux
# sends goes unnoticed: the door is ended the sysop's way (F10), and killed
# only if it is still there after that.
cleanup() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
    tmux -S "$socket" send-keys F10 2>/dev/null || true
    for _ in $(seq 1 40); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  tmux -S "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp -r "$root/demo/." "$work/"
# The door never creates its wall and log; a demo without them gets a wall
# of its own here.
if [[ ! -e $work/scrawlmk.dat ]]; then
  for i in $(seq 1 13); do printf '`%%SYSOP V. :     `%sA line of the wall\r\n' $((i % 9 + 1)); done >"$work/scrawlmk.dat"
fi
[[ -e $work/scrawlmk.log ]] || : >"$work/scrawlmk.log"

printf 'set -g status off\nset -g remain-on-exit on\n' >"$work/tmux.conf"
tmux -S "$socket" -f "$work/tmux.conf" new-session -d -x 80 -y 25 -c "$work" "exec '$door'"

# Waits until the pane satisfies a test, at most 10 seconds.
wait_for() {
  local what=$1 i
  for i in $(seq 1 200); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  echo "timed out waiting for $what; the screen:" >&2
  tmux -S "$socket" capture-pane -p >&2 || true
  exit 1
}
pane_shows() { tmux -S "$socket" capture-pane -p | grep -q "$1"; }
cursor_at() { [[ $(tmux -S "$socket" display -p '#{cursor_x} #{cursor_y}') == "$1 $2" ]]; }
pane_alive() { [[ $(tmux -S "$socket" display -p '#{pane_dead}') == 0 ]]; }

pid=$(tmux -S "$socket" display -p '#{pane_pid}')
wait_for pane_shows "Local Logon"
tmux -S "$socket" send-keys Enter
wait_for cursor_at 76 21  # column 77, row 22, counted from 0
ticks_per_second=$(getconf CLK_TCK)
# Fields 14 and 15 of /proc/PID/stat: user and system time in clock ticks.
# The command name (field 2) may hold spaces, so fields are counted after
# its closing parenthesis.
cpu_ticks() { sed 's/.*) //' "/proc/$pid/stat" | awk '{print $12 + $13}'; }
# The first field of schedstat: nanoseconds spent running, finer than ticks.
cpu_ns() { awk '{print $1}' "/proc/$pid/schedstat"; }
# Times the process went to sleep of its own accord: its wake-ups.
sleeps() { awk '/^voluntary_ctxt_switches:/ {print $2}' "/proc/$pid/status"; }

ticks_before=$(cpu_ticks)
ns_before=$(cpu_ns)
sleeps_before=$(sleeps)
start_ns=$(date +%s%N)
sleep "$seconds"
ticks_after=$(cpu_ticks)
ns_after=$(cpu_ns)
sleeps_after=$(sleeps)
end_ns=$(date +%s%N)

if ! pane_alive || ! cursor_at 76 21; then
  echo "the door did not stay at the wall screen while it was measured" >&2
  tmux -S "$socket" capture-pane -p >&2
  exit 1
fi

awk -v t0="$ticks_before" -v t1="$ticks_after" -v hz="$ticks_per_second" -v s0="$sleeps_before" -v s1="$sleeps_after" \
    -v w0="$start_ns" -v w1="$end_ns" -v n0="$ns_before" -v n1="$ns_after" -v target="$target_percent" '
BEGIN {
  wall = (w1 - w0) / 1e9
  share = (n1 - n0) / 1e9 / wall * 100
  printf "idle door, %.1f s waiting for a key: %.3f%% of one core (schedstat: %.1f ms on the processor)\n", wall, share, (n1 - n0) / 1e6
  printf "  utime+stime %d ticks at %d Hz (%.2f%%); %.1f wake-ups a second\n", t1 - t0, hz, (t1 - t0) / hz / wall * 100, (s1 - s0) / wall
  printf "  target: under %.1f%%: %s\n", target, share < target ? "met" : "NOT met"
  exit share < target ? 0 : 1
}'
