#!/usr/bin/env bash
# The wall's exports from the built program, run in a door directory that
# holds the fixture wall (fixtures/export/scrawlmk.dat: twelve CR LF lines,
# so the thirteenth reads empty; colours carried from line to line and after
# a code at a line's end, an empty line, all fifteen colours, CP437 glyphs
# and control bytes, a stray and a trailing grave accent, and the
# characters that HTML and JSON must escape). The text, JSON and ANSI
# exports equal the committed files byte for byte, the JSON is valid and
# each line's runs make up its text, the wall is left as it was; a missing
# wall and an unknown format fail as documented.
set -euo pipefail
bin="$(realpath "$1")"; src="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
fixtures="$here/fixtures/export"

fail() { echo "FAIL: $*" >&2; exit 1; }
dir="$(mktemp -d /tmp/scrawl-export-XXXXXX)"
cp "$fixtures/scrawlmk.dat" "$dir/"

for run in "text wall.txt" "json wall.json" "ansi wall.ans"; do
  read -r format expected <<< "$run"
  (cd "$dir" && "$bin" --export-wall "$format" > "$dir/$expected" 2> "$dir/err") ||
    fail "$format: exit code $? ($(cat "$dir/err"))"
  [ ! -s "$dir/err" ] || fail "$format: wrote to stderr: $(cat "$dir/err")"
  cmp "$fixtures/$expected" "$dir/$expected" ||
    { diff <(cat -v "$fixtures/$expected") <(cat -v "$dir/$expected") >&2 || true; fail "$format export differs"; }
  echo "PASS --export-wall $format equals $expected"
done
cmp -s "$fixtures/scrawlmk.dat" "$dir/scrawlmk.dat" || fail "an export changed the wall"

/usr/bin/python3 - "$dir/wall.json" "$dir/wall.txt" <<'PY' || fail "the JSON export does not hold together"
import json, sys
lines = json.load(open(sys.argv[1], encoding="utf-8"))["lines"]
text = open(sys.argv[2], encoding="utf-8").read().split("\n")[:-1]
assert len(lines) == 13, len(lines)
for i, line in enumerate(lines):
    assert "".join(r["text"] for r in line["runs"]) == line["text"], i
    assert line["text"] == text[i], (i, line["text"], text[i])
    for r in line["runs"]:
        assert 0 <= r["color"] <= 15 and r["text"], r
PY
echo "PASS the JSON export is valid and agrees with the text export"

# No wall: the run-time error for a missing file, exit code 2, no output.
empty="$(mktemp -d /tmp/scrawl-export-XXXXXX)"
code=0
(cd "$empty" && "$bin" --export-wall html > "$empty/out" 2> "$empty/err") || code=$?
[ "$code" = 2 ] || fail "missing wall: exit code $code"
grep -qx 'scrawlmark: Runtime error 2: File not found (scrawlmk.dat)' "$empty/err" || fail "missing wall: $(cat "$empty/err")"
[ ! -s "$empty/out" ] || fail "missing wall: something was printed"
# An unknown format: usage on stderr, exit code 2, nothing on stdout.
code=0
(cd "$dir" && "$bin" --export-wall pdf > "$empty/out" 2> "$empty/err") || code=$?
[ "$code" = 2 ] || fail "unknown format: exit code $code"
grep -q -- '--export-wall FORMAT' "$empty/err" || fail "unknown format: no usage"
[ ! -s "$empty/out" ] || fail "unknown format: something was printed"
echo "PASS a missing wall and an unknown format"
rm -rf "$dir" "$empty"
