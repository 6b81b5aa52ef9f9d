#!/usr/bin/env bash
# The sysop's commands from the built program, as a sysop types them:
# --init makes a door directory and refuses a second time (exit code 1,
# nothing changed); --wall-list numbers the lines from the top;
# --wall-remove takes the line callers see there off, prints it and keeps
# the log; bad arguments give the usage and exit code 2, a directory
# without a log the run-time error; a listing or a page that cannot be
# written whole is a write error, not a success.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"
fail() { echo "FAIL: $*" >&2; exit 1; }
dir="$(mktemp -d /tmp/scrawl-sysop-XXXXXX)"
trap 'rm -rf "$dir"' EXIT
run() { code=0; "$@" > "$dir/out" 2> "$dir/err" || code=$?; }

run "$bin" --init "$dir/door"
[ "$code" = 0 ] && grep -q "made a door directory in $dir/door" "$dir/out" || fail "--init: $code $(cat "$dir/err")"
[ "$(ls "$dir/door" | tr '\n' ' ')" = "Scrawlmk.ctl ansi.dat scrawlmk.dat scrawlmk.log " ] || fail "--init made $(ls "$dir/door")"
sum="$(cd "$dir/door" && md5sum *)"
printf 'mine\r\n' > "$dir/door/scrawlmk.dat"
run "$bin" --init "$dir/door"
[ "$code" = 1 ] && grep -q "nothing was changed" "$dir/err" && [ ! -s "$dir/out" ] || fail "second --init: $code"
[ "$(cat "$dir/door/scrawlmk.dat")" = $'mine\r' ] || fail "the second --init changed the wall"
echo "PASS --init makes the door directory and then refuses without changing it"

cd "$dir/door"
printf '`%%L%d\r\n' $(seq 1 13) > scrawlmk.dat
printf 'ANN B                     \r\nL1\r\n\r\n' > scrawlmk.log
log="$(md5sum < scrawlmk.log)"
run "$bin" --wall-list
[ "$code" = 0 ] && [ "$(sed -n 1p "$dir/out")" = ' 1  `%L1' ] && [ "$(sed -n 13p "$dir/out")" = '13  `%L13' ] ||
  fail "--wall-list: $(head -n 2 "$dir/out")"
run "$bin" --wall-remove 1
[ "$code" = 0 ] && grep -qx 'scrawlmark: took line 1 off the wall: `%L1' "$dir/out" || fail "--wall-remove 1: $(cat "$dir/out" "$dir/err")"
[ "$(head -c 2 scrawlmk.dat | od -An -c | tr -d ' ')" = '\r\n' ] && [ "$(grep -c $'\r$' scrawlmk.dat)" = 13 ] && ! grep -q 'L1'$'\r' scrawlmk.dat ||
  fail "the wall after the removal: $(cat -v scrawlmk.dat)"
[ "$(md5sum < scrawlmk.log)" = "$log" ] || fail "the removal changed the log"
echo "PASS --wall-list numbers the lines; --wall-remove takes the top one off, an empty line comes in, the log stays"

# Printing commands whose standard output fills up: /dev/full, and a file
# under a file-size limit of 1 KiB (the page is longer); a pipe whose
# reader is gone is no fault.
for args in "--wall-list" "--export-wall html" "--export-wall json"; do
  # shellcheck disable=SC2086
  run "$bin" $args
  [ "$(wc -c < "$dir/out")" -gt 1024 ] || [ "$args" = "--wall-list" ] || fail "$args printed only $(wc -c < "$dir/out") bytes"
  # shellcheck disable=SC2086
  code=0; "$bin" $args > /dev/full 2> "$dir/err" || code=$?
  [ "$code" = 101 ] && grep -qx 'scrawlmark: Runtime error 101: Disk write error (standard output)' "$dir/err" ||
    fail "$args into /dev/full: exit $code, $(cat "$dir/err")"
  [ "$args" = "--wall-list" ] && continue
  # shellcheck disable=SC2086
  code=0; (ulimit -f 1; exec "$bin" $args > "$dir/page" 2> "$dir/err") || code=$?
  [ "$code" = 101 ] && grep -q 'Disk write error (standard output)' "$dir/err" || fail "$args under ulimit -f 1: exit $code, $(cat "$dir/err")"
  # shellcheck disable=SC2086
  code=0; "$py" -c 'import os, subprocess, sys
r, w = os.pipe(); os.close(r)
sys.exit(subprocess.run(sys.argv[1:], stdout=w).returncode)' "$bin" $args 2> "$dir/err" || code=$?
  [ "$code" = 0 ] && [ ! -s "$dir/err" ] || fail "$args into a pipe nobody reads: exit $code, $(cat "$dir/err")"
done
echo "PASS a listing or a page that cannot be written whole ends with run-time error 101, a pipe whose reader is gone is no fault"

for args in "--wall-remove" "--wall-remove 0" "--wall-remove 14" "--wall-remove x" "--wall-remove 1 2" \
            "--wall-list x" "--init" "--export-wall" "--no-such"; do
  before="$(md5sum < scrawlmk.dat)"
  # shellcheck disable=SC2086
  run "$bin" $args
  [ "$code" = 2 ] && grep -q '^Usage: scrawlmark' "$dir/err" && [ ! -s "$dir/out" ] || fail "$args: exit $code"
  [ "$(md5sum < scrawlmk.dat)" = "$before" ] || fail "$args changed the wall"
done
rm scrawlmk.log
run "$bin" --wall-remove 3
[ "$code" = 2 ] && grep -qxF "scrawlmark: Runtime error 2: File not found (scrawlmk.log in $dir/door)" "$dir/err" ||
  fail "no log: $code $(cat "$dir/err")"
echo "PASS bad arguments give the usage and exit code 2; a missing log the run-time error"
