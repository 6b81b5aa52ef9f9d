#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer with ASan and UBSan, one per
# reader of outside input) and runs each for a bounded time, starting from
# its seed corpus in tests/fuzz/corpus/ (ansi_emulator_fuzz starts from
# corpus/ansi_emulator/, and so on). Fails on any finding.
#
#   scripts/fuzz.sh [SECONDS] [TARGET ...]
#
# SECONDS per target (default $SCRAWLMARK_FUZZ_SECONDS, else 30); TARGETs
# default to all (names as in tests/fuzz/, e.g. telnet_fuzz). Targets run
# side by side, $SCRAWLMARK_FUZZ_JOBS at a time (default: the number of
# processors). What a run learns stays in build/fuzz/corpus/<target>/ for
# the next run. A finding is kept in build/fuzz/findings/<target>/; run the
# target on that file to see it again:
#   build/fuzz/tests/fuzz/<target> build/fuzz/findings/<target>/crash-...
# and make it a regression test in the unit tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
scrawl_install_deps

seconds="${1:-${SCRAWLMARK_FUZZ_SECONDS:-30}}"
[ $# -gt 0 ] && shift
jobs="${SCRAWLMARK_FUZZ_JOBS:-$(nproc)}"
build="$root/build/fuzz"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSCRAWLMARK_WERROR=ON -DSCRAWLMARK_TESTS=OFF -DSCRAWLMARK_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

scratch="$(mktemp -d /tmp/scrawl-fuzzrun-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT

run_one() {  # $1 = target; writes its log and exit status into $scratch
  local t="$1" corpus="$build/corpus/$1" findings="$build/findings/$1"
  mkdir -p "$corpus" "$findings" "$scratch/$t"
  local status=0
  TMPDIR="$scratch/$t" "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$root/tests/fuzz/corpus/${t%_fuzz}" \
    >"$scratch/$t.log" 2>&1 || status=$?
  echo "$status" >"$scratch/$t.status"
}

running=0
for t in "${targets[@]}"; do
  [ -x "$build/tests/fuzz/$t" ] || { echo "no fuzz target $t" >&2; exit 2; }
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
done
wait

failed=0
printf '%-22s %12s  %s\n' target executions result
for t in "${targets[@]}"; do
  execs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$scratch/$t.log" | grep -o '[0-9]*$' || true)"
  status="$(cat "$scratch/$t.status")"
  if [ "$status" = 0 ]; then
    printf '%-22s %12s  %s\n' "$t" "${execs:-?}" "no finding"
  else
    failed=1
    printf '%-22s %12s  %s\n' "$t" "${execs:-?}" "FINDING (exit $status), input in build/fuzz/findings/$t/"
    cp "$scratch/$t.log" "$build/findings/$t/last-run.log"
    # What the target or the sanitizer said, from the first report on.
    grep -v -E '^(INFO|#[0-9]|\*\*\*)' "$scratch/$t.log" | grep -A12 -m1 -E 'ERROR|FUZZ_CHECK|the door ended|: ' |
      sed 's/^/    /' || true
  fi
done
exit $failed
