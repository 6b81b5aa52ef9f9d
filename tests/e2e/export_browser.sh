#!/usr/bin/env bash
# The wall's web page (scrawlmark --export-wall html, from the fixture wall
# and a control file naming the board) opened in headless Chromium: the
# screenshot goes into the build tree and the colours of chosen cells are
# read off it (lib/png_cells.py: full blocks in each of the 15 colours,
# colours carried from line to line, blanks on the page's black), on a
# desktop's window and on a phone's width, where all 80 columns must fit;
# the page the browser parsed holds every line, with what callers typed as
# text, not as markup, and its title and heading name the board, it says
# when it was made and it asks for the device's width.
#
#   export_browser.sh SCRAWLMARK SOURCE_DIR OUTPUT_DIR
#
# Chromium comes from Debian's package, installed here (through
# scripts/deps.sh) when it is missing and this runs as root; without it the
# test is skipped (exit code 77).
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"; mkdir -p "$3"; out="$(realpath "$3")"
here="$(cd "$(dirname "$0")" && pwd)"
fixtures="$here/fixtures/export"
fail() { echo "FAIL: $*" >&2; exit 1; }

. "$src/scripts/deps.sh"
# A chromium on the PATH counts, whichever package brought it.
packages=()
command -v chromium >/dev/null || packages+=(chromium)
mapfile -t -O ${#packages[@]} packages < <(scrawl_missing_packages fonts-dejavu-core)
if [ ${#packages[@]} -gt 0 ]; then
  # Only as root: a test run never stops at a password prompt.
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: ${packages[*]} missing and not root to install them"
    exit 77
  fi
  echo "Installing ${packages[*]}"
  scrawl_apt_install "${packages[@]}" >&2 || { echo "SKIP: ${packages[*]} could not be installed"; exit 77; }
fi

dir="$(mktemp -d /tmp/scrawl-browser-XXXXXX)"
trap 'rm -rf "$dir"' EXIT
cp "$fixtures/scrawlmk.dat" "$dir/"
printf 'BBSNAME The Harbour <Light> & Co\r\n' > "$dir/Scrawlmk.ctl"
(cd "$dir" && "$bin" --export-wall html > "$out/wall.html") || fail "the export failed"

chrome=(chromium --headless --disable-gpu --no-first-run --disable-background-networking
        --disable-component-update --disable-sync --hide-scrollbars --user-data-dir="$dir/profile")
[ "$(id -u)" -ne 0 ] || chrome+=(--no-sandbox)
for shot in "wall 900,520" "phone 390,700 --phone"; do
  read -r name size flag <<< "$shot"
  rm -f "$out/$name.png"
  timeout 120 "${chrome[@]}" --screenshot="$out/$name.png" --window-size="$size" "file://$out/wall.html" \
    > "$dir/chromium.log" 2>&1 || { tail -n 20 "$dir/chromium.log" >&2; fail "chromium could not take the screenshot"; }
  [ -s "$out/$name.png" ] || fail "chromium wrote no screenshot"
  echo "screenshot: $out/$name.png"
  "$py" "$here/lib/png_cells.py" "$out/$name.png" "$fixtures/cells.json" $flag > "$out/$name-cells.txt" ||
    { grep -v '^ok' "$out/$name-cells.txt" >&2; fail "cell colours in the $name screenshot"; }
  echo "PASS $name $size: $(grep -c '^ok' "$out/$name-cells.txt") cells in their colours ($(head -n 1 "$out/$name-cells.txt"))"
done

# The page as the browser parsed it, serialised again: callers' "<b>" is
# text (escaped once more on the way out), never an element.
timeout 120 "${chrome[@]}" --dump-dom "file://$out/wall.html" > "$out/wall.dom" 2> "$dir/chromium.log" ||
  fail "chromium could not load the page"
lines="$(grep -o '<div class="line">' "$out/wall.dom" | wc -l)"
[ "$lines" = 13 ] || fail "the parsed page has $lines wall lines"
grep -qF "Fish &amp; chips &lt;b&gt;bold&lt;/b&gt; \"quoted\" 'single'" "$out/wall.dom" ||
  fail "the first line's text is not in the parsed page as typed"
! grep -q '<b>' "$out/wall.dom" || fail "a caller's <b> became markup"
echo "PASS the parsed page holds 13 lines and the callers' text as text"
grep -qF '<title>The Harbour &lt;Light&gt; &amp; Co: the wall</title>' "$out/wall.dom" || fail "the title does not name the board"
grep -qF '<h1>The Harbour &lt;Light&gt; &amp; Co</h1>' "$out/wall.dom" || fail "the heading does not name the board"
grep -qE '<p class="made">Made [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2} [A-Z+0-9-]+</p>' "$out/wall.dom" ||
  fail "the page does not say when it was made"
grep -qF '<meta name="viewport" content="width=device-width, initial-scale=1">' "$out/wall.dom" ||
  fail "the page sets no viewport"
echo "PASS the page names the board in its title and heading, says when it was made, sets the viewport"
