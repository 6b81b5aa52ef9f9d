#!/usr/bin/env bash
# Every way the door ends, in one table: a run-time error, each kind of
# configuration error, the caller's hang-up and the hang-up signals (at the
# wall, in the pause after Save, in the middle of a long screen-file
# section with either serial back end), the time and inactivity limits,
# the sysop's F10, a local session's signals, a sysop's command. Each gives
# its exit code, one line on standard error and the same in the error log,
# and the sysop's screen says why. See tests/e2e/lib/end_driver.py.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
command -v tmux >/dev/null || { echo "SKIP: no tmux"; exit 77; }
bin="$1"; src="$2"
exec "$py" "$src/tests/e2e/lib/end_driver.py" "$bin" "$src"
