#!/usr/bin/env bash
# XFOSSIL: the BBS set the FOSSIL up, and the caller typed "n" on the line
# before the door started. The door's open purges the FOSSIL's input, so
# the stale key does not answer the wall's question: the caller's own "y"
# after the question does (a drop file that says RIP, so that no RIP query
# reads the line first).
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
exec "$py" - "$bin" "$src" <<'PY'
import os, shutil, sys, tempfile
sys.path.insert(0, os.path.join(sys.argv[2], "tests", "e2e", "lib"))
import door_visit
from door_visit import Door

binary, src = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="scrawl-xfossil-")
door_visit.make_door_dir(work, src)
with open(os.path.join(work, "Scrawlmk.ctl"), "ab") as f:
    f.write(b"XFOSSIL\r\n")
door_sys = os.path.join(work, "DOOR.SYS")
with open(door_sys, "rb") as f:
    lines = f.read().split(b"\r\n")
lines[19] = b"RIP"
with open(door_sys, "wb") as f:
    f.write(b"\r\n".join(lines))
door = Door(binary, work, tty=True, typed_before=b"n")
try:
    at = door.wait_for(door_visit.WALL_PROMPT)
    door.send(b"y")
    at = door.wait_for(door_visit.EDIT_LINE, at)
    if door_visit.RETURNING in door.out:
        raise SystemExit("FAIL: the stale key answered the question")
    door.send(b"stale keys purged\ra")
    at = door.wait_for(door_visit.WALL_PROMPT, at)
    door.send(b"n")
    door.wait_for(door_visit.RETURNING, at)
    door.send(b"x")
    status, _ = door.finish(20)
    if status != 0:
        raise SystemExit("FAIL: the door's exit code is %s: %r" % (status, door.stderr))
except TimeoutError as e:
    door.kill()
    door.finish(5)
    raise SystemExit("FAIL: %s" % e)
shutil.rmtree(work)
print("PASS XFOSSIL: the keys typed before the door started are purged")
PY
