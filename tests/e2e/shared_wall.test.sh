#!/usr/bin/env bash
# One wall across two BBSes through Debian's crashmail and binkd, each
# system with its door directory as its point, inside a private network
# namespace so the mailers' ports touch nothing else. See
# tests/e2e/lib/shared_wall_driver.py.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$1"; src="$2"
for tool in crashmail binkd unshare setpriv ip; do
  if ! command -v "$tool" >/dev/null 2>&1 && ! [ -x "/usr/sbin/$tool" ]; then
    echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"
    exit 77
  fi
done
if [ "$(id -u)" -ne 0 ] || ! unshare -n true 2>/dev/null; then
  echo "SKIP: a private network namespace needs root"
  exit 77
fi
export PATH="$PATH:/usr/sbin"
exec unshare -n -- bash -c 'ip link set lo up && exec "$0" "$@"' \
  "$py" "$src/tests/e2e/lib/shared_wall_driver.py" "$bin" "$src"
