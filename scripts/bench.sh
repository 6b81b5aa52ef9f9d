#!/usr/bin/env bash
# Builds the door with its benchmarks (Release) and measures its performance:
# each figure beside its floor, measured in the same run, in one table (see
# bench/bench_driver.py), each judged figure the median of five runs with
# their range beside it. Exit status 1 when a target is not met.
#
#   scripts/bench.sh [--short] [--build-dir DIR]
#
# --short measures each figure briefly and judges nothing (CI runs it).
# The build goes to build/bench (the "bench" preset) unless DIR is given.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
short=()
build=""
while [ $# -gt 0 ]; do
  case "$1" in
    --short) short=(--short) ;;
    --build-dir) build="$(realpath -m "$2")"; shift ;;
    *) echo "usage: scripts/bench.sh [--short] [--build-dir DIR]" >&2; exit 2 ;;
  esac
  shift
done
. "$root/scripts/deps.sh"
# The instruction count of the full run is callgrind's.
if [ ${#short[@]} -eq 0 ]; then scrawl_install_deps valgrind; else scrawl_install_deps; fi
cd "$root"
if [ -z "$build" ]; then
  build="$root/build/bench"
  cmake --preset bench >/dev/null
else
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCRAWLMARK_WERROR=ON \
        -DSCRAWLMARK_BENCH=ON -DSCRAWLMARK_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target scrawlmark line_caller echo_floor screen_floor wake_floor output_path_bench
exec /usr/bin/python3 "$root/bench/bench_driver.py" --build "$build" --source "$root" "${short[@]}"
