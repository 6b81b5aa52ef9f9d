#!/usr/bin/env bash
# A telnet caller's negotiation storm, on the door's listener and on a
# connection the BBS handed down: a caller who never reads makes the door
# stop reading it (and the visit goes on once it reads), a caller who reads
# along pushes SCRAWLMARK_STORM_MB mebibytes (default 16) through the door;
# the door's peak memory stays under 16 MiB. See
# tests/e2e/lib/storm_driver.py. The full size, about a minute:
#   SCRAWLMARK_STORM_MB=1024 tests/e2e/negotiation_storm.test.sh build/dev/scrawlmark .
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$1"; src="$2"
exec "$py" "$src/tests/e2e/lib/storm_driver.py" "$bin" "$src" --mb "${SCRAWLMARK_STORM_MB:-16}"
