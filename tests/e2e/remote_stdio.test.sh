#!/usr/bin/env bash
# Whole visits of a remote caller on the door's standard input and output,
# as a Linux BBS hands a caller to a native door: socat accepts the caller's
# TCP connection and starts the door with that socket as its stdin and
# stdout (COM1 at its default, stdio). The caller is a headless terminal on
# a plain TCP connection; once with the built-in serial driver, once through
# the FOSSIL driver.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/remote_lib.sh"
caller_install

for backend in uart fossil; do
  remote_dir "$backend"
  port="$(free_port)"
  "$py" "$here/lib/remote_script.py" visit "$dir" > "$dir/visit.json"
  start_stdio_door "$port"
  run_caller "tcp:127.0.0.1:$port" "$dir/visit.json" || rfail "$backend: the caller's visit failed"
  expect_door_end 10
  check_files --saved "Hello.from afar"
  echo "PASS stdio visit, $backend back end"
  [ -n "${KEEP:-}" ] || rm -rf "$dir"
done
