#!/usr/bin/env bash
# The wall's exports from the built program, run in a door directory that
# holds the fixture wall (fixtures/export/scrawlmk.dat: twelve CR LF lines,
# so the thirteenth reads empty; colours carried from line to line and after
# a code at a line's end, an empty line, all fifteen colours, CP437 glyphs
# and control bytes, a stray and a trailing grave accent, and the
# characters that HTML and JSON must escape). The text, JSON and both ANSI
# exports equal the committed files byte for byte, the JSON is valid and
# each line's runs make up its text, the CP437 ANSI export reads (through
# Python's own code page 437 decoder) as the UTF-8 one with CR LF line ends,
# the wall is left as it was; a missing wall and an unknown format fail as
# documented.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
fixtures="$here/fixtures/export"

fail() { echo "FAIL: $*" >&2; exit 1; }
dir="$(mktemp -d /tmp/scrawl-export-XXXXXX)"
cp "$fixtures/scrawlmk.dat" "$dir/"

for run in "text wall.txt" "json wall.json" "ansi wall.ans" "ansi-utf8 wall-utf8.ans"; do
  read -r format expected <<< "$run"
  (cd "$dir" && "$bin" --export-wall "$format" > "$dir/$expected" 2> "$dir/err") ||
    fail "$format: exit code $? ($(cat "$dir/err"))"
  [ ! -s "$dir/err" ] || fail "$format: wrote to stderr: $(cat "$dir/err")"
  cmp "$fixtures/$expected" "$dir/$expected" ||
    { diff <(cat -v "$fixtures/$expected") <(cat -v "$dir/$expected") >&2 || true; fail "$format export differs"; }
  echo "PASS --export-wall $format equals $expected"
done
cmp -s "$fixtures/scrawlmk.dat" "$dir/scrawlmk.dat" || fail "an export changed the wall"

"$py" - "$dir/wall.json" "$dir/wall.txt" <<'PY' || fail "the JSON export does not hold together"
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

"$py" - "$dir/wall.ans" "$dir/wall-utf8.ans" <<'PY' || fail "the CP437 ANSI export is not the UTF-8 one in code page 437"
import sys
cp437 = open(sys.argv[1], "rb").read()
utf8 = open(sys.argv[2], encoding="utf-8").read()
assert cp437.endswith(b"\r\n") and b"\n" not in cp437.replace(b"\r\n", b""), "line ends"
assert any(b >= 0x80 for b in cp437), "no code page 437 bytes at all"
# Python decodes bytes below 32 as controls, not as the PC's glyphs; the
# controls a viewer would act on (the wall's BEL and tab) stand as ".".
for ours, theirs in zip(cp437.split(b"\r\n"), utf8.split("\n")):
    theirs = theirs.replace("\u2022", ".").replace("\u25cb", ".")
    assert ours.decode("cp437") == theirs, (ours, theirs)
PY
echo "PASS the ANSI export is code page 437, the same wall as the UTF-8 one"

# No wall: the run-time error for a missing file, exit code 2, no output.
empty="$(mktemp -d /tmp/scrawl-export-XXXXXX)"
code=0
(cd "$empty" && "$bin" --export-wall html > "$empty/out" 2> "$empty/err") || code=$?
[ "$code" = 2 ] || fail "missing wall: exit code $code"
grep -qxF "scrawlmark: Runtime error 2: File not found (scrawlmk.dat in $empty)" "$empty/err" || fail "missing wall: $(cat "$empty/err")"
[ ! -s "$empty/out" ] || fail "missing wall: something was printed"
# An unknown format: usage on stderr, exit code 2, nothing on stdout.
code=0
(cd "$dir" && "$bin" --export-wall pdf > "$empty/out" 2> "$empty/err") || code=$?
[ "$code" = 2 ] || fail "unknown format: exit code $code"
grep -q -- '--export-wall FORMAT' "$empty/err" || fail "unknown format: no usage"
[ ! -s "$empty/out" ] || fail "unknown format: something was printed"
echo "PASS a missing wall and an unknown format"
rm -rf "$dir" "$empty"
