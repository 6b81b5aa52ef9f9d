#!/usr/bin/env bash
# The door echoes a caller's answer (Y at the question, A or S at the save
# prompt) and then pauses 444 ms; the echo must reach the caller before the
# pause, through the built-in serial driver as through the FOSSIL driver.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
. "$(cd "$(dirname "$0")" && pwd)/lib/remote_lib.sh"
caller_install
status=0
for backend in fossil uart; do
  remote_dir "$backend"
  port="$(free_port)"
  "$py" "$here_remote/remote_script.py" echo "$dir" > "$dir/echo.json"
  start_door "telnet:127.0.0.1:$port"
  if run_caller "telnet:127.0.0.1:$port" "$dir/echo.json"; then
    echo "PASS echo before the pause, $backend back end"
  else
    echo "FAIL echo before the pause, $backend back end:"
    grep -m1 '^FAIL' "$dir/caller.out"
    status=1
  fi
  expect_door_end 10
  rm -rf "$dir"
done
exit $status
