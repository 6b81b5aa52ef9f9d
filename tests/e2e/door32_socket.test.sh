#!/usr/bin/env bash
# A caller handed to the door on an inherited socket, as today's BBS
# software does it: lib/door32_bbs.py plays the BBS in the sysop's tmux
# pane. It accepts the caller's TCP connection, negotiates telnet, writes
# DOOR32.SYS (comm type 2, the socket's descriptor) into a node directory
# and runs the door with /P and /N and that descriptor inherited. The caller
# is the headless terminal over telnet, with telnet commands of its own and
# a byte 255 (IAC IAC) inside its typed line, each split over separate
# reads. The caller's screen shows the wall in its colours and the prompts
# in their places; the wall keeps "." for the 255 and no command byte; the
# sysop's status line names the caller and node; and when the door has
# ended the BBS still has its caller on that socket, blocking as it was.
# Then DOOR32.SYS handles that disagree with their comm type, through the
# real program: an "ERROR: " line on the sysop's screen and exit code 78.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
bin="$(realpath "$1")"; src="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/remote_lib.sh"
. "$here/lib/tmux.sh"
caller_install

# A door directory from demo/ whose control file reads DOOR32.SYS (the later
# BBSTYPE line wins), and an empty node directory for the drop file.
door32_dir() {
  remote_dir uart
  printf 'BBSTYPE DOOR32\r\n' >> "$dir/Scrawlmk.ctl"
  mkdir "$dir/node3"
}

result() {  # $1 = key; prints the harness's value as JSON
  "$py" -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1])).get(sys.argv[2])))' \
    "$dir/bbs.json" "$1"
}

# --- a whole visit on the inherited socket ---------------------------------
door32_dir
tmux_start "scrawl-door32-$$" "$dir" \
  "$py '$here/lib/door32_bbs.py' visit --dir '$dir' --node-dir '$dir/node3' --node 3" \
  "--bin '$bin' --port-file '$dir/port' --result '$dir/bbs.json' --expect-back 'Thanks, BBS' --log '$dir/bbs.log'"
trap remote_cleanup EXIT
for _ in $(seq 1 100); do [ -s "$dir/port" ] && break; sleep 0.05; done
[ -s "$dir/port" ] || rfail "the BBS does not listen"
port="$(cat "$dir/port")"

"$py" "$here/lib/remote_script.py" visit "$dir" |
  "$py" "$here/lib/door32_script.py" socket-visit "$dir" > "$dir/visit.json"
timeout 90 node "$caller_dir/caller.mjs" --telnet-extra --line "telnet:127.0.0.1:$port" --enter crnul \
  "$dir/visit.json" > "$dir/caller.out" 2>&1 &
caller_job=$!
# The sysop's status line while the caller is in the door.
for _ in $(seq 1 100); do screen_row 25 | grep -q 'JOHN SMITH' && break; sleep 0.1; done
screen_row 25 | grep -q '^JOHN SMITH' || rfail "status line: '$(screen_row 25)'"
screen_row 25 | grep -q 'Node 3' || rfail "the status line names no node 3: '$(screen_row 25)'"
wait "$caller_job" || { caller_job=""; rfail "the caller's visit failed"; }
caller_job=""
code="$(wait_exit "$dir" 20)"
[ -s "$dir/bbs.json" ] || rfail "the BBS left no result"
[ "$code" = 0 ] || { cat "$dir/bbs.json" >&2; rfail "the door (or the BBS) ended with $code"; }
[ "$(result exit_code)" = 0 ] || rfail "the door's exit code is $(result exit_code)"
[ "$(result negotiated)" = '["DO 1", "DO 3", "WILL 3", "WONT 31"]' ] ||
  rfail "the caller's answers to the BBS's negotiation: $(result negotiated)"
[ "$(result nonblocking_before)" = false ] || rfail "the BBS's socket was non-blocking before the door"
[ "$(result nonblocking_after)" = false ] || rfail "the door left the BBS's socket non-blocking"
[ "$(result sent_after)" = true ] || rfail "the BBS could not write to its caller after the door: $(result send_error)"
[ "$(result caller_back)" = true ] ||
  rfail "the BBS did not hear its caller after the door: $(result data_after_door)"
check_files --saved "Hello.from afar"
# No telnet command byte (IAC 255, SB 250, SE 240, NAWS's size) reached the
# wall or the log; the 255 typed became the "." that check_files saw.
"$py" - "$dir" <<'PY' || rfail "a telnet byte reached the wall or the log"
import sys
d = sys.argv[1]
for name in ("scrawlmk.dat", "scrawlmk.log"):
    data = open(f"{d}/{name}", "rb").read()
    bad = sorted({b for b in data if b >= 0x80 or (b < 0x20 and b not in (13, 10))})
    if bad:
        sys.exit(f"{name} holds bytes {bad}")
PY
tmux_stop; TMUX_NAME=""
echo "PASS DOOR32.SYS visit on an inherited telnet socket; the BBS keeps its caller afterwards"
[ -n "${KEEP:-}" ] || rm -rf "$dir"

# --- handles that disagree with the comm type ------------------------------
# case | expected text after "ERROR: DOOR32.SYS handle N: "
while IFS='|' read -r kind message; do
  door32_dir
  tmux_start "scrawl-door32-bad-$$" "$dir" \
    "$py '$here/lib/door32_bbs.py' bad --case $kind --dir '$dir' --node-dir '$dir/node3' --node 3" \
    "--bin '$bin' --result '$dir/bbs.json' --gate '$dir/go' --log '$dir/bbs.log'"
  trap remote_cleanup EXIT
  # The door's last words stay on the pane only without the alternate
  # screen, which must be off before the door starts.
  tmux -L "$TMUX_NAME" set-option -g alternate-screen off
  touch "$dir/go"
  code="$(wait_exit "$dir" 20)"
  # A drop file that names no usable line is a configuration error.
  [ "$code" = 78 ] || rfail "$kind: the door (or the BBS) ended with $code"
  [ "$(result exit_code)" = 78 ] || rfail "$kind: the door's exit code is $(result exit_code)"
  fd="$(result descriptor)"
  want="ERROR: DOOR32.SYS handle $fd: ${message//FD/$fd}"
  # A message longer than the screen goes on in the next row. grep reads
  # all of it (no -q): stopping at the first match could break the pipe
  # under pipefail.
  screen_text | "$py" -c 'import sys
rows = sys.stdin.read().split("\n")
out = []
for i, r in enumerate(rows):
    if i and len(rows[i - 1]) == 80: out[-1] += r
    else: out.append(r)
print("\n".join(out))' | grep -xF -- "$want" > /dev/null || fail "$kind: no line '$want' on the sysop's screen"
  tmux_stop; TMUX_NAME=""
  echo "PASS DOOR32.SYS $kind: '$want', exit code 78"
  [ -n "${KEEP:-}" ] || rm -rf "$dir"
done <<'CASES'
pipe|descriptor FD is not a socket
closed|descriptor FD is not open
serial-socket|cannot open /proc/self/fd/FD: No such device or address
CASES
