#!/usr/bin/env bash
# A door directory looked over before callers come (--check) on a good and
# a broken directory, the door directory by name (--dir), a drop file that
# asks for a local session, and the door run as another user than the
# directory's owner (setpriv): the same write checks at --check and at the
# start of a visit. lib/door_check_driver.py runs the cases.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
"$py" "$here/lib/door_check_driver.py" "$bin" "$src"
echo "PASS door check"
