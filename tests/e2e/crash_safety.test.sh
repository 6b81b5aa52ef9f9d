#!/usr/bin/env bash
# Crash safety of the wall: door processes are killed with SIGKILL at
# moments spread over their saves, and at each system call of a save; after
# every kill the wall must be 13 whole lines (old or new, nothing between),
# the log whole entries, and no save the caller saw complete may be lost.
# See tests/e2e/lib/crash_driver.py.
#
# SCRAWLMARK_CRASH_RUNS kills by the clock (default 40, as in CI) in
# SCRAWLMARK_CRASH_JOBS door directories side by side (default 2). The full
# count, a few minutes:
#   SCRAWLMARK_CRASH_RUNS=400 SCRAWLMARK_CRASH_JOBS=4 \
#     tests/e2e/crash_safety.test.sh build/dev/scrawlmark .
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$1"; src="$2"
exec "$py" "$src/tests/e2e/lib/crash_driver.py" "$bin" "$src" \
  --runs "${SCRAWLMARK_CRASH_RUNS:-40}" --jobs "${SCRAWLMARK_CRASH_JOBS:-2}"
