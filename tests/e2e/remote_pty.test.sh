#!/usr/bin/env bash
# Whole visits of a remote caller over a tty: the door takes one side of a
# linked pty pair (SCRAWLMARK_COM1=tty:PATH, as it would a serial port with
# a modem), the caller, a headless terminal emulator, opens the other. With
# the built-in serial driver the door runs in a private tmux server as the
# sysop's screen, and that screen is compared cell by cell with the
# caller's; the FOSSIL run is headless. Last, a caller who hangs up at the
# question: the sysop's screen tells so and the door ends with exit code 0.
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

# The sysop's side: the door in an 80x25 tmux pane, its screen read back.
visit_with_sysop() {
  tmux_start "scrawl-remote-$$" "$dir" "SCRAWLMARK_COM1=tty:$dir/pA $bin"
  trap cleanup EXIT  # tmux_start set its own
  "$py" "$here/lib/remote_script.py" visit "$dir" --sysop-sync --no-hangup-wait > "$dir/visit.json"
  # Started here rather than through run_caller so that $! is the caller's
  # own time limit, which passes a kill on to it.
  timeout 60 node "$caller_dir/caller.mjs" --line "tty:$dir/pB" --hangup-pid "$link_pid" "$dir/visit.json" \
    > "$dir/caller.out" 2>&1 &
  caller_job=$!
  for _ in $(seq 1 300); do [ -e "$dir/caller.screen.json" ] && break; sleep 0.05; done
  [ -e "$dir/caller.screen.json" ] || { wait "$caller_job" || true; rfail "the caller never reached the wall after its save"; }
  # The sysop's screen follows the same output; give it a moment to settle.
  local ok=""
  for _ in $(seq 1 40); do
    screen_ansi > "$dir/sysop.capture"
    if "$py" "$here/lib/compare_sysop.py" "$dir/caller.screen.json" < "$dir/sysop.capture" > "$dir/compare.out"; then
      ok=1; break
    fi
    sleep 0.1
  done
  [ -n "$ok" ] || { cat "$dir/compare.out" >&2; screen_text >&2; rfail "the sysop's screen differs from the caller's"; }
  [ "$(cursor_pos)" = "77 22" ] || rfail "the sysop's cursor is at $(cursor_pos), not at the question"
  screen_row 25 | grep -q '^JOHN SMITH' || rfail "status line: $(screen_row 25)"
  touch "$dir/sysop.done"
  wait "$caller_job" || { caller_job=""; rfail "the caller's visit failed"; }
  caller_job=""
  local code; code="$(wait_exit "$dir" 10)"
  [ "$code" = 0 ] || rfail "the door's exit code is $code"
  tmux_stop; TMUX_NAME=""
}

visit_headless() {
  start_door "tty:$dir/pA"
  "$py" "$here/lib/remote_script.py" visit "$dir" --no-hangup-wait > "$dir/visit.json"
  run_caller "tty:$dir/pB" "$dir/visit.json" --hangup-pid "$link_pid" || rfail "the caller's visit failed"
  expect_door_end 10
}

for backend in uart fossil; do
  remote_dir "$backend"
  start_pty_link
  if [ "$backend" = uart ]; then visit_with_sysop; else visit_headless; fi
  stop_pty_link
  check_files --saved "Hello.from afar"
  echo "PASS pty visit, $backend back end$([ "$backend" = uart ] && echo ", sysop's screen the same")"
  [ -n "${KEEP:-}" ] || rm -rf "$dir"
done

remote_dir uart
start_pty_link
# The door's last words stay on the pane only without the alternate screen,
# which must be off before the door starts.
tmux_start "scrawl-remote-drop-$$" "$dir" "sleep 0.3; SCRAWLMARK_COM1=tty:$dir/pA $bin"
trap cleanup EXIT
tmux -L "$TMUX_NAME" set-option -g alternate-screen off
"$py" "$here/lib/remote_script.py" drop-question "$dir" > "$dir/drop.json"
run_caller "tty:$dir/pB" "$dir/drop.json" --hangup-pid "$link_pid" || rfail "the caller failed before its hang-up"
code="$(wait_exit "$dir" 5)"
[ "$code" = 0 ] || rfail "the door's exit code after the hang-up is $code"
wait_for '^Carrier Dropped, returning to BBS\.' 2
tmux_stop; TMUX_NAME=""
link_pid=""
check_files
echo "PASS pty hang-up at the question, shown on the sysop's screen"
[ -n "${KEEP:-}" ] || rm -rf "$dir"
