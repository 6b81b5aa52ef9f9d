#!/usr/bin/env bash
# The door as a sysop installs it: a build of the program alone with the
# release preset's build type, RelWithDebInfo (kept beside the test build,
# so a rerun only builds what changed), installed into a scratch prefix, and
# packaged with CPack as a .deb, as the README's two recipes do.
# - The installed tree: bin/scrawlmark (stripped, under 3 MB), the manual
#   page, the README, the sysop's guide and the copyright file (in Debian's
#   format), the demo door directory without the developers' tools.
# - The manual page renders with man -l without a warning and has every
#   section a sysop looks for, every option the program's --help names and
#   every key of the control file that --init writes.
# - The installed program makes a door directory (--init) whose files are
#   the ones in the source tree.
# - The package holds the same tree under /usr, the very program that
#   cmake --install installs, declares ncursesw and libtelnet among its
#   dependencies, describes itself in plain lines (no list separators from
#   CMake), and the program unpacked from it into a scratch root prints its
#   version.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
build="$(dirname "$bin")/package-build"
fail() { echo "FAIL: $*" >&2; exit 1; }
dir="$(mktemp -d /tmp/scrawl-install-XXXXXX)"
trap 'rm -rf "$dir"' EXIT

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCRAWLMARK_TESTS=OFF \
  -DSCRAWLMARK_WERROR=ON > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log" >&2; fail "configure"; }
nice cmake --build "$build" --target scrawlmark > "$dir/build.log" 2>&1 || { tail -n 30 "$dir/build.log" >&2; fail "build"; }

prefix="$dir/prefix"
cmake --install "$build" --prefix "$prefix" > "$dir/install.log" 2>&1 || { cat "$dir/install.log" >&2; fail "install"; }
tree=(bin/scrawlmark share/man/man1/scrawlmark.1 share/doc/scrawlmark/README.md share/doc/scrawlmark/sysop-guide.md
      share/doc/scrawlmark/copyright share/scrawlmark/demo/Scrawlmk.ctl share/scrawlmark/demo/ansi.dat
      share/scrawlmark/demo/scrawlmk.dat share/scrawlmark/demo/scrawlmk.log)
for f in "${tree[@]}"; do [ -f "$prefix/$f" ] || fail "the installed tree lacks $f"; done
[ -x "$prefix/bin/scrawlmark" ] || fail "lost execute bits"
cmp -s "$src/demo/ansi.dat" "$prefix/share/scrawlmark/demo/ansi.dat" || fail "the demo's screen file differs"
demo="$(cd "$prefix/share/scrawlmark/demo" && find . -mindepth 1 | sort | tr '\n' ' ')"
[ "$demo" = "./Scrawlmk.ctl ./ansi.dat ./scrawlmk.dat ./scrawlmk.log " ] || fail "the installed demo holds $demo"
# The copyright file in Debian's machine-readable format: its header, then
# a Files paragraph with its Copyright and License.
"$py" - "$prefix/share/doc/scrawlmark/copyright" <<'PY' || fail "the copyright file is not in Debian's format"
import re, sys
paragraphs = [p for p in re.split(r"\n\s*\n", open(sys.argv[1]).read().strip()) if p]
fields = [dict(re.findall(r"(?m)^([A-Za-z-]+):[ \t]*(.*)$", p)) for p in paragraphs]
assert fields[0]["Format"] == "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
assert fields[0]["Upstream-Name"] == "scrawlmark"
assert any(f.get("Files") == "*" and f.get("Copyright") and f.get("License") for f in fields[1:])
PY

# Stripped: no symbol table and no debug information, and small.
check_stripped() {
  local sections size
  sections="$(readelf -S -W "$1")"
  ! grep -qE '\.symtab|\.debug_' <<< "$sections" || fail "$1 is not stripped"
  size="$(stat -c %s "$1")"
  [ "$size" -lt $((3 * 1024 * 1024)) ] || fail "$1 is $size bytes"
  echo "$size"
}
size="$(check_stripped "$prefix/bin/scrawlmark")"
[ "$("$prefix/bin/scrawlmark" --version)" = "Scrawlmark 1.0" ] || fail "the installed program's --version"
echo "PASS installed tree under a scratch prefix; bin/scrawlmark stripped, $size bytes"

# The manual page.
page="$prefix/share/man/man1/scrawlmark.1"
MANWIDTH=80 man --warnings -l "$page" > "$dir/man.txt" 2> "$dir/man.err" || fail "man -l failed: $(cat "$dir/man.err")"
[ ! -s "$dir/man.err" ] || fail "man -l warns: $(cat "$dir/man.err")"
for section in NAME SYNOPSIS DESCRIPTION SWITCHES OPTIONS "CONTROL FILE" ENVIRONMENT FILES "EXIT STATUS" EXAMPLES; do
  grep -qx "$section" "$dir/man.txt" || fail "the manual page has no $section section"
done
for option in $("$bin" --help | grep -oE -- '--[a-z-]+' | sort -u); do
  grep -qF -- "$option" "$dir/man.txt" || fail "the manual page does not name $option"
done
for key in $(tr -d '\r' < "$src/data/Scrawlmk.ctl" | grep -oE '^;?[A-Z][A-Z0-9]+' | tr -d ';' | sort -u); do
  grep -qE "(^|[^A-Z])$key([^A-Z]|$)" "$dir/man.txt" || fail "the manual page does not explain the key $key"
done
grep -q 'SCRAWLMARK_COM1' "$dir/man.txt" || fail "the manual page lacks the environment variables"
echo "PASS man -l renders the page with every section, option and control-file key"

# A door directory from the installed program alone.
"$prefix/bin/scrawlmark" --init "$dir/door" > /dev/null || fail "--init from the installed program"
cmp -s "$src/data/Scrawlmk.ctl" "$dir/door/Scrawlmk.ctl" && cmp -s "$src/demo/ansi.dat" "$dir/door/ansi.dat" ||
  fail "--init wrote other files than the source tree's"
echo "PASS the installed program makes a door directory by itself"

# The package.
rm -f "$build"/scrawlmark_*.deb
(cd "$build" && cpack -G DEB > "$dir/cpack.log" 2>&1) || { cat "$dir/cpack.log" >&2; fail "cpack -G DEB"; }
deb="$(ls "$build"/scrawlmark_*.deb)"
dpkg-deb -c "$deb" > "$dir/contents"
for f in "${tree[@]}"; do
  grep -qE " \./usr/$f\$" "$dir/contents" || fail "the package lacks /usr/$f"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libncursesw6 libtelnet2 libc6; do
  grep -qE "(^|, )$lib( |,|$)" <<< "$depends" || fail "the package does not depend on $lib: $depends"
done
! grep -q '/usr/share/scrawlmark/demo/tools' "$dir/contents" || fail "the package carries the demo's tools"
description="$(dpkg-deb -f "$deb" Description)"
! grep -q ';' <<< "$description" || fail "the package's description holds list separators: $description"
[ "$(wc -l <<< "$description")" -ge 2 ] || fail "the package has no long description: $description"
dpkg-deb -x "$deb" "$dir/root"
[ "$("$dir/root/usr/bin/scrawlmark" --version)" = "Scrawlmark 1.0" ] || fail "the unpacked program's --version"
check_stripped "$dir/root/usr/bin/scrawlmark" > /dev/null
cmp -s "$dir/root/usr/bin/scrawlmark" "$prefix/bin/scrawlmark" || fail "the package carries another program ($(stat -c %s "$dir/root/usr/bin/scrawlmark") bytes) than cmake --install ($size)"
echo "PASS $(basename "$deb"): $(wc -l < "$dir/contents") entries, Depends: $depends; the unpacked program runs"
