#!/usr/bin/env bash
# Many nodes at once: rounds of door processes in one directory, all
# pressing S at the same moment, three saves each; then every saved line is
# in the log exactly once, the wall is the 13 newest in the order of their
# saves, and nothing is left behind. See tests/e2e/lib/load_driver.py.
#
# SCRAWLMARK_LOAD_PROCESSES (default 32) processes per round,
# SCRAWLMARK_LOAD_ROUNDS (default 3) rounds.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$1"; src="$2"
exec "$py" "$src/tests/e2e/lib/load_driver.py" "$bin" "$src" \
  --processes "${SCRAWLMARK_LOAD_PROCESSES:-32}" --rounds "${SCRAWLMARK_LOAD_ROUNDS:-3}"
