#!/usr/bin/env bash
# Builds the door and its tests and runs every test: unit, integration and
# end-to-end (crash safety, load and hostile callers at their CI size
# included).
#
# With SCRAWLMARK_CI_EXTRA=1 (as CI sets it) the unit tests also run under
# the address and undefined-behaviour sanitizers (scripts/sanitize.sh) and
# every fuzz target runs for SCRAWLMARK_FUZZ_SECONDS (default 30) seconds
# (scripts/fuzz.sh), and each benchmark figure is measured briefly, without
# judging (scripts/bench.sh --short).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
scrawl_install_deps
cd "$root"
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev -j"$(nproc)" "$@"

if [ "${SCRAWLMARK_CI_EXTRA:-0}" = 1 ]; then
  scripts/sanitize.sh
  # Everything once more, optimised, with -Werror: the optimiser warns of
  # things a debug build never looks at.
  cmake -S . -B build/release-tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCRAWLMARK_WERROR=ON >/dev/null
  cmake --build build/release-tests
  scripts/fuzz.sh "${SCRAWLMARK_FUZZ_SECONDS:-30}"
  scripts/bench.sh --short
fi
