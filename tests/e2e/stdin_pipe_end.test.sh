#!/usr/bin/env bash
# The caller's keys on a pipe whose writer is gone: a scripted visit
# (printf ... | scrawlmark) is played as typed and saves its line, and a
# pipe left full of keys (60 KB, and a 1 MiB pipe) is a hang-up at once:
# the door ends within 2 s, not after taking the backlog at the line's pace.
# Both serial back ends.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/remote_lib.sh"

limit_ms=2000
for backend in uart fossil; do
  # RIP detection reads 14 bytes of an answer first.
  remote_dir "$backend"
  (cd "$dir" && printf 'xxxxxxxxxxxxxxyFrom a script\r\rsn\r' |
    env -u SCRAWLMARK_COM1 SCRAWLMARK_HEADLESS=1 timeout 30 "$bin" >"$dir/door.out" 2>"$dir/door.err") ||
    rfail "$backend: the scripted visit's exit code is $?"
  check_files --saved "From a script"
  echo "PASS $backend: a scripted visit on a pipe saves its line"
  rm -rf "$dir"

  for size in 61440 1048576; do
    remote_dir "$backend"
    took="$("$py" - "$bin" "$dir" "$size" <<'PY'
import fcntl, os, subprocess, sys, time
binary, d, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
r, w = os.pipe()
fcntl.fcntl(w, 1031, max(size, 65536))  # F_SETPIPE_SZ
os.set_blocking(w, False)
assert os.write(w, b"x" * size) == size
os.close(w)
env = dict(os.environ, SCRAWLMARK_HEADLESS="1")
env.pop("SCRAWLMARK_COM1", None)
start = time.monotonic()
with open(d + "/door.err", "wb") as err:
    code = subprocess.run([binary], cwd=d, stdin=r, stdout=subprocess.DEVNULL, stderr=err, env=env,
                          timeout=600).returncode
print(int((time.monotonic() - start) * 1000), code)
PY
)" || rfail "$backend, $size bytes: the driver failed"
    read -r ms code <<< "$took"
    [ "$code" = 0 ] || rfail "$backend, $size bytes: the door's exit code is $code"
    [ "$ms" -le "$limit_ms" ] || rfail "$backend, $size bytes waiting: the door took $ms ms to end"
    grep -q "Carrier Dropped" "$dir/door.err" || rfail "$backend, $size bytes: $(cat "$dir/door.err")"
    check_files
    echo "PASS $backend: $size bytes waiting in a pipe whose writer is gone, ended in $ms ms"
    rm -rf "$dir"
  done
done
