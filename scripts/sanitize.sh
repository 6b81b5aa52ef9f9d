#!/usr/bin/env bash
# Builds the door and its unit tests with clang's address and
# undefined-behaviour sanitizers and runs the unit tests (the end-to-end
# tests drive the normal build). Any report of either sanitizer fails the
# run: nothing is recovered from.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
scrawl_install_deps
cd "$root"
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j"$(nproc)" "$@"
