#!/usr/bin/env bash
# A caller pastes 8 KiB and Enter at the edit line in one write, over stdio,
# telnet and a pseudo-terminal, through the built-in UART driver and the
# FOSSIL driver: every character is echoed in order, the Enter is taken and
# the line is saved. See tests/e2e/lib/paste_driver.py.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
exec "$py" "$src/tests/e2e/lib/paste_driver.py" "$bin" "$src"
