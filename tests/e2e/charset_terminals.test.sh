#!/usr/bin/env bash
# CHARSET AUTO against real terminal emulators from Debian: Debian's telnet
# client connects to the door's telnet listener through lib/tap_relay.py,
# which keeps a copy of both directions, and the terminal answers the door's
# cursor questions itself, back through the door's own line. Each terminal
# must answer after the RIP check's query (which a terminal that does not
# speak RIP leaves open), and the door must choose by the columns it
# reports:
# - a tmux pane (UTF-8): UTF-8, the frames drawn as box drawing; there the
#   caller types the pictures code page 437 has for CR, BS and Ctrl-A and a
#   character it lacks, and each is saved as "." without acting as a key;
# - the same pane with the client under luit -encoding 'CP 437': code page
#   437;
# - xterm under Xvfb, UTF-8, and again with the client under luit.
# Debian 12's luit (from x11-utils) knows no 'CP 437' and falls back, with a
# warning, to ISO 8859-1: still a terminal that draws each byte in one
# column, as a code page 437 terminal does, which is what the door measures.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/remote_lib.sh"
. "$here/lib/tmux.sh"
for tool in telnet tmux luit xterm Xvfb; do
  command -v "$tool" >/dev/null || rfail "$tool is not installed (scripts/deps.sh installs it)"
done

tap="$here/lib/tap_relay.py"
work="$(mktemp -d /tmp/scrawl-terminals-XXXXXX)"
relay_job=""; client_job=""; xvfb_job=""
cleanup() {
  remote_cleanup
  local job
  for job in "$client_job" "$relay_job" "$xvfb_job"; do
    [ -z "$job" ] || kill "$job" 2>/dev/null || true
  done
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
# Every client runs in the UTF-8 locale: luit turns code page 437 into the
# locale's set, and xterm takes UTF-8 from it.
utf8_env=(env LC_ALL=C.UTF-8)
luit_cp437=(luit -encoding 'CP 437')

# A door with CHARSET AUTO on a telnet listener, and the relay in front of
# it on $rport; sets $dir.
start_case() {
  remote_dir uart
  printf 'CHARSET AUTO\r\n' >> "$dir/Scrawlmk.ctl"
  local port; port="$(free_port)"
  start_door "telnet:127.0.0.1:$port"
  wait_listening "$port"
  rport="$(free_port)"
  "$py" "$tap" relay "$rport" "$port" "$dir/tap" > "$dir/relay.out" 2>&1 &
  relay_job=$!
  for _ in $(seq 1 100); do grep -q listening "$dir/relay.out" && return 0; sleep 0.05; done
  rfail "the relay does not listen: $(cat "$dir/relay.out")"
}

# Once the wall is up: the cursor moved as the terminal draws "é", and the
# door sent its frames in the set that follows from it.
expect_charset() {  # $1 = what, $2 = columns moved, $3 = utf-8 | cp437
  "$py" "$tap" wait "$dir/tap" 15 || rfail "$1: the wall never came"
  local got; got="$("$py" "$tap" charset "$dir/tap")"
  [ "$got" = "moved $2, frames $3" ] || rfail "$1: expected moved $2, frames $3; got $got"
  echo "ok: $1: $got"
}

# The caller hung up: the door ends as at any hang-up, the wall and the log
# whole and holding exactly the saves named (check_files).
end_case() {  # [--saved TEXT]
  expect_door_end 10
  check_files "$@"
  wait "$relay_job" 2>/dev/null || true
  relay_job=""
  [ -n "${KEEP:-}" ] || rm -rf "$dir"
}

# tmux, UTF-8: a whole visit.
start_case
mkdir "$dir/pane"
tmux_start "scrawl-terminals-$$" "$dir/pane" "${utf8_env[*]} telnet 127.0.0.1 $rport"
trap cleanup EXIT
wait_cursor "77 22"
expect_charset "tmux, UTF-8" 1 utf-8
expect_row 1 "╔$(printf '═%.0s' $(seq 1 77))╗"
type_text "y"
wait_cursor "1 10"
type_text "note♪bullet◘face☺euro€end"; send Enter
wait_cursor "27 13"
expect_row 10 "note.bullet.face.euro.end"
type_text "s"
wait_cursor "77 22"
expect_row 20 "JOHN S. :      note.bullet.face.euro.end"
tmux_stop
end_case --saved "note.bullet.face.euro.end"

# tmux, the client under luit.
start_case
mkdir "$dir/pane"
tmux_start "scrawl-terminals-$$" "$dir/pane" "${utf8_env[*]} luit -encoding 'CP 437' telnet 127.0.0.1 $rport"
trap cleanup EXIT
wait_cursor "77 22"
expect_charset "tmux, luit -encoding 'CP 437'" 2 cp437
tmux_stop
end_case

# xterm on a private X server.
Xvfb -displayfd 5 -nolisten tcp -screen 0 1024x768x24 5>"$work/display" 2>"$work/xvfb.err" &
xvfb_job=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || rfail "Xvfb did not start: $(cat "$work/xvfb.err")"
display=":$(head -n 1 "$work/display")"

xterm_case() {  # $1 = what, $2 = columns moved, $3 = frames, then the client's command
  local what="$1" moved="$2" frames="$3"; shift 3
  start_case
  "${utf8_env[@]}" DISPLAY="$display" xterm -u8 -geometry 80x25 -fa 'DejaVu Sans Mono' -fs 10 \
    -e "$@" telnet 127.0.0.1 "$rport" > "$dir/xterm.err" 2>&1 &
  client_job=$!
  expect_charset "$what" "$moved" "$frames"
  kill "$client_job"
  wait "$client_job" 2>/dev/null || true
  client_job=""
  end_case
}
xterm_case "xterm, UTF-8" 1 utf-8 env
xterm_case "xterm, luit -encoding 'CP 437'" 2 cp437 "${luit_cp437[@]}"
echo "PASS CHARSET AUTO with tmux and xterm, in UTF-8 and under luit"
