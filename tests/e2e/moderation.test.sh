#!/usr/bin/env bash
# The sysop takes lines off the wall (--wall-remove) while nodes save at the
# same moment, with live exports in the control file: no saved line lost,
# no half wall or half page seen, the exports show the final wall. See
# tests/e2e/lib/moderation_driver.py.
#
# SCRAWLMARK_MODERATION_PROCESSES (default 12) door processes,
# SCRAWLMARK_MODERATION_REMOVALS (default 4) removals at each of their saves.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$1"; src="$2"
exec "$py" "$src/tests/e2e/lib/moderation_driver.py" "$bin" "$src" \
  --processes "${SCRAWLMARK_MODERATION_PROCESSES:-12}" --removals "${SCRAWLMARK_MODERATION_REMOVALS:-4}"
