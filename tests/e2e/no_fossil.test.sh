#!/usr/bin/env bash
# FOSSIL in the control file on a PC where no FOSSIL driver is loaded
# (SCRAWLMARK_FOSSIL=absent): the sysop's screen shows the three-line
# warning, the door pauses, and the caller's whole visit then runs through
# the BIOS's own serial services: over the telnet listener (with the
# sysop's screen in tmux) and over a pty link, which the BIOS sets to
# 150 bit/s (its reading of the FOSSIL's code for 38400).
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/remote_lib.sh"
. "$here/lib/tmux.sh"
caller_install

cleanup() {
  stop_pty_link
  remote_cleanup
  return 0
}
trap cleanup EXIT

# --- telnet, with the sysop's screen -------------------------------------
remote_dir fossil
port="$(free_port)"
"$py" "$here/lib/remote_script.py" visit "$dir" > "$dir/visit.json"
tmux_start "scrawl-no-fossil-$$" "$dir" "SCRAWLMARK_FOSSIL=absent SCRAWLMARK_COM1=telnet:127.0.0.1:$port $bin"
trap cleanup EXIT  # tmux_start set its own
sleep 0.3
timeout 60 node "$caller_dir/caller.mjs" --line "telnet:127.0.0.1:$port" "$dir/visit.json" > "$dir/caller.out" 2>&1 &
caller_job=$!
wait_for '^Fossil was not initialized properly! You should change to INTERNAL$' 15
screen_text | grep -q '^communications routines\.$' || rfail "the warning's second line is missing"
wait "$caller_job" || { caller_job=""; rfail "the caller's visit failed"; }
caller_job=""
code="$(wait_exit "$dir" 10)"
[ "$code" = 0 ] || rfail "the door's exit code is $code"
tmux_stop; TMUX_NAME=""
check_files --saved "Hello.from afar"
echo "PASS no FOSSIL over telnet: the warning, then the whole visit"
[ -n "${KEEP:-}" ] || rm -rf "$dir"

# --- a pty link, set to the BIOS's 150 bit/s -----------------------------
remote_dir fossil
start_pty_link
start_door "tty:$dir/pA" SCRAWLMARK_FOSSIL=absent
"$py" "$here/lib/remote_script.py" visit "$dir" --no-hangup-wait > "$dir/visit.json"
run_caller "tty:$dir/pB" "$dir/visit.json" --hangup-pid "$link_pid" || rfail "the caller's visit failed"
expect_door_end 10
stop_pty_link
check_files --saved "Hello.from afar"
echo "PASS no FOSSIL over a pty link at 150 bit/s"
[ -n "${KEEP:-}" ] || rm -rf "$dir"
