#!/usr/bin/env bash
# Every wait of the door ends: the real door is pinned in a wait (a caller
# who stops reading, the local log-on's prompt, a port with no UART behind
# it, the lock of a save held by a stopped process) and released by the
# caller's hang-up, SIGTERM, SIGHUP, the sysop's F10, a closed terminal or
# the time limit, on each kind of line where that differs and with both
# serial back ends. Each must end within 2 s with exit code 0 and whole
# files; a lock held for 30 s ends the save with run-time error 33. See
# tests/e2e/lib/waits_driver.py.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$1"; src="$2"
exec "$py" "$src/tests/e2e/lib/waits_driver.py" "$bin" "$src"
