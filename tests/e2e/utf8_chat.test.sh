#!/usr/bin/env bash
# A caller whose terminal speaks UTF-8 (CHARSET UTF8 in the control file),
# handed to the door on an inherited telnet socket by lib/door32_bbs.py in
# the sysop's tmux pane. The caller's headless terminal decodes UTF-8
# (caller/caller.mjs --charset utf8) and sends its typing in UTF-8:
# - the wall screen shows the screen file's CP437 frames as the glyphs a
#   CP437 terminal shows, row by row, and the whole session window equals
#   the sysop's screen cell by cell (characters and colours);
# - the sysop presses F2: the chat's banner, its prompt character (CP437
#   175, "»"), the caller's text with an "é" in yellow, the sysop's answer
#   in light cyan, on both screens alike; the sysop's ESC ends it;
# - an accented line at the edit screen is echoed and saved with "." for
#   each accented letter (line input takes only printable ASCII);
# - after the door, the BBS still has its caller.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/remote_lib.sh"
. "$here/lib/tmux.sh"
caller_install

wait_file() {  # $1 = file, $2 = what the caller should have reached
  for _ in $(seq 1 300); do [ -e "$1" ] && return 0; sleep 0.05; done
  wait "$caller_job" || true
  caller_job=""
  rfail "the caller never got to $2"
}

# The sysop's screen equals the caller's saved screen, cell by cell. tmux's
# capture drops the blanks at the end of a row, whatever their background
# (the chat's brown banner row is cleared to its end in brown): those cells
# are compared as plain blanks, and the caller's script checks their colour.
same_screens() {  # $1 = caller's screen file, $2 = what is on them
  local ok=""
  "$py" - "$1" "$1.shown" <<'PY'
import json, sys
screen = json.load(open(sys.argv[1]))
for row in screen["rows"]:
    k = len(row)
    while k and row[k - 1][0] == " ":
        k -= 1
        row[k] = [" ", 7, 0]
json.dump(screen, open(sys.argv[2], "w"))
PY
  for _ in $(seq 1 40); do
    screen_ansi > "$dir/sysop.capture"
    if "$py" "$here/lib/compare_sysop.py" "$1.shown" < "$dir/sysop.capture" > "$dir/compare.out"; then
      ok=1; break
    fi
    sleep 0.1
  done
  [ -n "$ok" ] || { cat "$dir/compare.out" >&2; screen_text >&2; rfail "$2: the sysop's screen differs from the caller's"; }
}

remote_dir uart
printf 'BBSTYPE DOOR32\r\nCHARSET UTF8\r\n' >> "$dir/Scrawlmk.ctl"
mkdir "$dir/node2"
"$py" "$here/lib/door32_script.py" utf8-chat "$dir" > "$dir/visit.json"

tmux_start "scrawl-utf8-$$" "$dir" \
  "$py '$here/lib/door32_bbs.py' visit --dir '$dir' --node-dir '$dir/node2' --node 2" \
  "--bin '$bin' --port-file '$dir/port' --result '$dir/bbs.json' --expect-back 'Thanks, BBS' --log '$dir/bbs.log'"
trap remote_cleanup EXIT
for _ in $(seq 1 100); do [ -s "$dir/port" ] && break; sleep 0.05; done
[ -s "$dir/port" ] || rfail "the BBS does not listen"
timeout 90 node "$caller_dir/caller.mjs" --charset utf8 --line "telnet:127.0.0.1:$(cat "$dir/port")" \
  "$dir/visit.json" > "$dir/caller.out" 2>&1 &
caller_job=$!

wait_file "$dir/caller.screen.json" "the wall screen"
same_screens "$dir/caller.screen.json" "the wall screen"
send F2
touch "$dir/sysop.done"

wait_file "$dir/chat1.json" "its chat line"
# The caller's line in the chat, in yellow on the sysop's screen too.
for _ in $(seq 1 40); do screen_row 20 | grep -qx '»Un café noir *' && break; sleep 0.1; done
screen_row 20 | grep -qx '»Un café noir *' || fail "the caller's chat line on the sysop's screen"
screen_ansi | "$py" "$here/lib/cells.py" 20 | sed -n '2p;10p' > "$dir/cells.out"
printf '2 U bright-yellow black -\n10 n bright-yellow black -\n' | cmp -s - "$dir/cells.out" ||
  { cat "$dir/cells.out" >&2; fail "the caller's chat text is not yellow on the sysop's screen"; }
type_text "Bonjour"
wait_file "$dir/chat2.json" "the sysop's answer"
same_screens "$dir/chat2.json" "the chat"
send Escape

wait "$caller_job" || { caller_job=""; rfail "the caller's visit failed"; }
caller_job=""
code="$(wait_exit "$dir" 20)"
[ "$code" = 0 ] || { cat "$dir/bbs.json" >&2; rfail "the door (or the BBS) ended with $code"; }
tr -d '\n ' < "$dir/bbs.json" | grep -q '"caller_back":true' || rfail "the BBS lost its caller: $(cat "$dir/bbs.json")"
check_files --saved "Caf. cr.me"
tmux_stop; TMUX_NAME=""
echo "PASS UTF-8 caller: CP437 frames and the chat's prompt as Unicode, accents in the chat, \".\" for them in a wall line"
[ -n "${KEEP:-}" ] || rm -rf "$dir"
