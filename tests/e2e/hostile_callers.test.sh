#!/usr/bin/env bash
# Hostile callers against the real door, over stdio and telnet: a flood
# faster than the door reads, escape sequences, NUL, 8-bit bytes
# and telnet commands in a saved line, a client that starts a compressed
# stream, hang-ups in the middle of a sequence. The door keeps working or
# ends with exit code 0, no wall line holds a control byte, and its peak
# memory stays near a quiet visit's. See tests/e2e/lib/hostile_driver.py.
#
# SCRAWLMARK_FLOOD_KB: KiB of the flood (default 128; the door takes them at
# the line's pace, about 11 KiB a second at 115200 bit/s).
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$1"; src="$2"
exec "$py" "$src/tests/e2e/lib/hostile_driver.py" "$bin" "$src" --flood-kb "${SCRAWLMARK_FLOOD_KB:-128}"
