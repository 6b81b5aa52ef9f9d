#!/usr/bin/env bash
# Drop files as BBS software of today writes them: a DORINFO1.DEF with a
# bare number as its speed and a caller with a one-word name, a whole
# remote visit over stdio. See tests/e2e/lib/peer_files_driver.py.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$1"; src="$2"
exec "$py" "$src/tests/e2e/lib/peer_files_driver.py" "$bin" "$src"
