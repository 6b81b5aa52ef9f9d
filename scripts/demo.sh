#!/usr/bin/env bash
# Builds the door and runs a local visit of the wall in a scratch copy of
# demo/, so the repository's demo stays as it is and every run starts clean.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
scrawl_install_deps
# Only the door itself: the tests and their tools are scripts/test.sh's.
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target scrawlmark)
work="$(mktemp -d /tmp/scrawlmark-demo-XXXXXX)"
cp -r "$root/demo/." "$work/"
rm -rf "$work/tools"
cd "$work"
echo "The door directory of this visit: $work"
status=0
"$root/build/release/scrawlmark" "$@" || status=$?
echo "Scrawlmark ended with exit code $status. The door directory of this visit (its wall and log"
echo "with your lines, for a look or another run with $root/build/release/scrawlmark there): $work"
exit $status
