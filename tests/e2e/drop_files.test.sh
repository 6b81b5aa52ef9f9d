#!/usr/bin/env bash
# Every BBS type, run end to end in local mode from a drop file that says
# local: the caller's name and node on the status line, the time capped by
# MAXTIME, the exit screen, exit code 0. The drop files lie in a node
# directory reached through an upper-cased /P path, in the case each BBS
# writes their names.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/tmux.sh"

base="$(mktemp -d /tmp/scrawl-drop-XXXXXX)"
nodes="$base/Nodes"
mkdir -p "$nodes"

"$py" "$here/lib/make_drop_files.py" "$nodes" > "$base/types"
while read -r word nodedir first last node; do
  dir="$base/door-$word"
  demo_copy "$dir"
  printf 'BBSTYPE %s\r\nMAXTIME 30\r\nBBSNAME Test Board\r\n' "$word" > "$dir/Scrawlmk.ctl"
  upper="$(echo "$nodedir" | tr '[:lower:]' '[:upper:]')"
  tmux_start "scrawl-drop-$$-$word" "$dir" "$bin /P$upper"
  wait_for "^$first $last" 10
  status="$(screen_row 25)"
  [ "$(echo "$status" | cut -c74-78)" = "29:60" ] || [ "$(echo "$status" | cut -c74-78)" = "29:59" ] ||
    fail "$word: time not capped at MAXTIME 30: '$status'"
  echo "$status" | grep -q "Scrawlmark 1.0 - Node $node" || fail "$word: node: '$status'"
  # The wall is up; decline and leave.
  for _ in $(seq 1 50); do [ "$(cursor_pos)" = "77 22" ] && break; sleep 0.1; done
  type_text "n"
  board="Test Board"; [ "$word" = WWIV ] && board="Wiv Board"  # CHAIN.TXT names the BBS
  wait_for "Now Returning To $board"
  type_text "x"
  code="$(wait_exit "$dir" 10)"
  [ "$code" = 0 ] || fail "$word: exit code $code"
  cmp -s "$dir/scrawlmk.dat" "$src/demo/scrawlmk.dat" || fail "$word: wall changed"
  tmux_stop
  echo "ok $word ($first $last, node $node)"
done < "$base/types"
rm -rf "$base"
echo "PASS drop files"
