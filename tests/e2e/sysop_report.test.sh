#!/usr/bin/env bash
# The door run headless, as BBS software runs it: every early end and every
# end of a session leaves one line on standard error (and in the error log),
# never on the caller's line, also when the door runs as another user than
# the one owning its standard error (a root BBS and setpriv, a root pipe or
# terminal); a control file and a DOOR32.SYS with LF line ends bring the
# caller to the wall; closed standard descriptors get /dev/null; the
# caller's character set is asked of the terminal only with CHARSET AUTO.
# lib/report_driver.py runs the cases.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
"$py" "$here/lib/report_driver.py" "$bin" "$src"
echo "PASS sysop's report"
