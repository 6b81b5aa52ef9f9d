#!/usr/bin/env bash
# A whole local visit in a tmux pane of 80x25, on a copy of demo/: local
# log-on, the wall, answers, typed lines with save, abort and rewrite, three
# saves, the closing wall and the exit screen; then the files byte for byte.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/tmux.sh"

dir="$(mktemp -d /tmp/scrawl-e2e-XXXXXX)"
demo_copy "$dir"
cp "$dir/scrawlmk.dat" "$dir/wall.before"

strip_codes() { sed -e 's/`.//g' -e 's/ *$//'; }
expect_cursor() { local c; c="$(cursor_pos)"; [ "$c" = "$1" ] || fail "cursor at $c, expected $1"; }
wall_row() { tr -d '\r' < "$dir/scrawlmk.dat" | sed -n "${1}p" | strip_codes; }
expect_wall_on_screen() {
  for i in $(seq 1 13); do expect_row $((i + 7)) "$(wall_row "$i")"; done
}

tmux_start "scrawl-e2e-$$" "$dir" "$bin"

wait_for 'Please enter your name below \(or leave blank for Orlan Vesker\):'
screen_text | grep -q 'Local Logon' || fail "no log-on frame"
type_text "alice"; send Enter
wait_for 'Please enter your last name:'
type_text "smith"; send Enter

# The wall screen: the demo's 13 lines on rows 8 to 20, the cursor at the
# question's slot, the status line on row 25.
wait_cursor "77 22"
expect_wall_on_screen
screen_row 25 | grep -q '^ALICE SMITH' || fail "status line: $(screen_row 25)"
[ "$(screen_row 25 | cut -c29-51)" = "Scrawlmark 1.0 - Node 1" ] || fail "program part of the status line"
screen_row 25 | cut -c74-80 | grep -Eq '^(59|60):[0-9][0-9]' || fail "time left: $(screen_row 25)"

# Keys other than Y and N are ignored.
type_text "x"; sleep 0.3; expect_cursor "77 22"
type_text "y"
wait_cursor "1 10"
type_text "Hello wall"; send Enter
wait_for '\(S\)ave \(A\)bort \(R\)eWrite \[ \]'
wait_cursor "27 13"
expect_row 12 "Hello wall"
type_text "s"

# Back on the wall screen with the new line at the bottom.
wait_cursor "77 22"
expect_row 20 "ALICE S. :     Hello wall"
expect_wall_on_screen
[ "$(tr -d '\r' < "$dir/scrawlmk.dat" | wc -l)" = 13 ] || fail "wall is not 13 lines"

# Abort changes nothing.
cp "$dir/scrawlmk.dat" "$dir/wall.one"
type_text "y"; wait_cursor "1 10"
type_text "Not this one"; send Enter; wait_cursor "27 13"
type_text "a"
wait_cursor "77 22"
cmp -s "$dir/scrawlmk.dat" "$dir/wall.one" || fail "abort changed the wall"

# Rewrite starts a new attempt; its second line is saved.
type_text "y"; wait_cursor "1 10"
type_text "First try"; send Enter; wait_cursor "27 13"
type_text "r"
wait_cursor "1 10"
[ -z "$(screen_row 12 | tr -d ' ')" ] || fail "edit screen not redrawn after rewrite"
type_text "Second try"; send Enter; wait_cursor "27 13"
type_text "s"
wait_cursor "77 22"
expect_row 19 "ALICE S. :     Hello wall"
expect_row 20 "ALICE S. :     Second try"

# The third save leads to the closing wall, then the exit screen.
type_text "y"; wait_cursor "1 10"
type_text "Third line"; send Enter; wait_cursor "27 13"
type_text "s"
wait_for '^<Enter>'
expect_row 18 "ALICE S. :     Hello wall"
expect_row 20 "ALICE S. :     Third line"
expect_wall_on_screen
send Enter
wait_for 'Now Returning To The Lamplight Den BBS\.\.\.\.\.\.'
wait_for 'Press A Key To Continue'
type_text "q"
code="$(wait_exit "$dir" 10)"
[ "$code" = 0 ] || fail "exit code $code"

# The files, byte for byte: the demo's lines 4 to 13 and the three saves
# (each in the colour its attempt drew), and three log entries.
mapfile -t before < <(tr -d '\r' < "$dir/wall.before")
mapfile -t got < <(tr -d '\r' < "$dir/scrawlmk.dat")
[ "${#got[@]}" = 13 ] || fail "wall has ${#got[@]} lines"
for i in $(seq 0 9); do
  [ "${got[$i]}" = "${before[$((i + 3))]}" ] || fail "wall line $((i + 1)): '${got[$i]}' is not '${before[$((i + 3))]}'"
done
new_line='^`%ALICE S\. :     `[1-90!@#$%]'
[[ "${got[10]}" =~ ${new_line}Hello\ wall$ ]] || fail "wall line 11: '${got[10]}'"
[[ "${got[11]}" =~ ${new_line}Second\ try$ ]] || fail "wall line 12: '${got[11]}'"
[[ "${got[12]}" =~ ${new_line}Third\ line$ ]] || fail "wall line 13: '${got[12]}'"
grep -c $'\r$' "$dir/scrawlmk.dat" | grep -qx 13 || fail "wall lines must end in CR LF"
pad="ALICE SMITH$(printf "%14s" "")"  # padded to 25, then one more space
printf '%s \r\nHello wall\r\n\r\n%s \r\nSecond try\r\n\r\n%s \r\nThird line\r\n\r\n' "$pad" "$pad" "$pad" > "$dir/log.expected"
cmp "$dir/scrawlmk.log" "$dir/log.expected" || fail "log differs: $(od -c "$dir/scrawlmk.log" | head)"
[ ! -e "$dir/tempfile.dat" ] || fail "tempfile.dat left behind"
echo "PASS local visit"
rm -rf "$dir"
