#!/usr/bin/env bash
# Saves under a file-size limit (prlimit --fsize): a write past the limit
# fails as a full disk does, the save is reported and taken back, every file
# stays whole. See tests/e2e/lib/file_limit_driver.py.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$1"; src="$2"
exec "$py" "$src/tests/e2e/lib/file_limit_driver.py" "$bin" "$src"
