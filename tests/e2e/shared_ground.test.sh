#!/usr/bin/env bash
# The door directory as shared ground: links to outside where the temporary
# file goes, someone else's links as the wall or the log, the sysop's own
# wall link, FIFOs and devices in place of the wall, the log and the screen
# file, and two door directories sharing one wall through links with
# SCRAWLMARK_SHARED_NODES nodes of each (default 8) saving at once. Needs
# root (to give links another owner); skipped otherwise. See
# tests/e2e/lib/shared_ground_driver.py.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$1"; src="$2"
exec "$py" "$src/tests/e2e/lib/shared_ground_driver.py" "$bin" "$src" --nodes "${SCRAWLMARK_SHARED_NODES:-8}"
