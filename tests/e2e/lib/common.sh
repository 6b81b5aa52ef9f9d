# Shared by every end-to-end script; source it first.
#
# py   the Python interpreter for the helpers. The build passes it in
#      SCRAWL_PYTHON (tests/CMakeLists.txt); this default is for running a
#      script by hand. Exported so that helpers started from a helper use
#      the same one.
SCRAWL_PYTHON="${SCRAWL_PYTHON:-/usr/bin/python3}"
export SCRAWL_PYTHON
py="$SCRAWL_PYTHON"

# demo_copy DIR  makes DIR a door directory: a copy of demo/ in the source
#                tree ($src) without the demo's tools. Python drivers make
#                theirs with door_visit.make_door_dir.
demo_copy() {
  mkdir -p "$1"
  cp -r "$src/demo/." "$1/"
  rm -rf "$1/tools"
}
