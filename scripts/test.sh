#!/usr/bin/env bash
# Builds the door and its tests and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
scrawl_install_deps
cd "$root"
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev -j"$(nproc)" "$@"
