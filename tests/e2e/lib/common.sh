# Shared by every end-to-end script; source it first.
#
# py   the Python interpreter for the helpers. The build passes it in
#      SCRAWL_PYTHON (tests/CMakeLists.txt); this default is for running a
#      script by hand. Exported so that helpers started from a helper use
#      the same one.
SCRAWL_PYTHON="${SCRAWL_PYTHON:-/usr/bin/python3}"
export SCRAWL_PYTHON
py="$SCRAWL_PYTHON"

# demo_copy DIR  makes DIR a door directory as the demo in the source tree
#                ($src) stands: the same builder the Python drivers use
#                (door_visit.make_door_dir), so there is one.
demo_copy() {
  "$py" "$src/tests/e2e/lib/door_visit.py" demo "$1" "$src"
}
