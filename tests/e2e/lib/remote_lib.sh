# Helpers for the end-to-end tests of a remote caller. Source this file
# after common.sh, with bin (the door) and src (the source tree) set.
#
# remote_dir BACKEND     makes a door directory from demo/ for a DOOR.SYS
#                        caller on COM1 (BACKEND uart or fossil); sets $dir
# run_caller LINE SCRIPT [ARGS...]
#                        runs the scripted caller; its output goes to
#                        $dir/caller.out and the exit code is returned
# wait_code FILE SECONDS waits for the door's exit code written to FILE
# check_files [--saved TEXT]... [--maybe TEXT]
#                        the wall and log are whole and hold exactly the
#                        saves named (a --maybe save entirely or not at all)
# free_port              a loopback TCP port nobody listens on
# wait_listening PORT    waits until the door listens on the loopback port
#                        (it takes a single caller: connect only then)
# remote_cleanup         ends the caller started in the background (its
#                        job in $caller_job) and the sysop's tmux server,
#                        if any: the EXIT trap of a test
here_remote="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
e2e_root="$(dirname "$here_remote")"
caller_dir="$e2e_root/caller"
caller_name="JOHN SMITH"

caller_job=""
remote_cleanup() {
  if [ -n "$caller_job" ]; then kill "$caller_job" 2>/dev/null || true; fi
  if [ -n "${TMUX_NAME:-}" ]; then tmux_stop; fi
  return 0
}

rfail() {
  echo "FAIL: $*" >&2
  [ -n "${dir:-}" ] && [ -f "$dir/caller.out" ] && { echo "--- caller ---" >&2; tail -n 40 "$dir/caller.out" >&2; }
  [ -n "${dir:-}" ] && [ -f "$dir/door.err" ] && [ -s "$dir/door.err" ] && { echo "--- door stderr ---" >&2; cat "$dir/door.err" >&2; }
  exit 1
}

# The caller's packages come from the npm registry through the committed
# lock file. No registry means no test: fail loudly rather than skip.
caller_install() {
  command -v node >/dev/null || rfail "node is not installed (scripts/deps.sh installs nodejs and npm)"
  # Tests run in parallel: one installs, the others wait for it.
  (
    flock 9
    if [ ! -d "$caller_dir/node_modules/@xterm/headless" ] || [ ! -d "$caller_dir/node_modules/iconv-lite" ]; then
      npm ci --prefix "$caller_dir" --no-audit --no-fund >&2
    fi
  ) 9>"${TMPDIR:-/tmp}/scrawlmark-caller-install.lock" ||
    rfail "npm ci in $caller_dir failed: the caller's packages could not be installed"
}

free_port() {
  "$py" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

wait_listening() {  # $1 = port
  local hexport; hexport="$(printf '%04X' "$1")"
  for _ in $(seq 1 100); do
    grep -q ":$hexport 00000000:0000 0A" /proc/net/tcp && return 0
    sleep 0.05
  done
  rfail "the door does not listen on $1"
}

remote_dir() {  # $1 = uart | fossil
  dir="$(mktemp -d /tmp/scrawl-remote-XXXXXX)"
  demo_copy "$dir"
  "$py" "$here_remote/remote_fixture.py" "$dir" "$1" "$caller_name" || rfail "fixture"
  cp "$dir/scrawlmk.dat" "$dir/wall.before"
  cp "$dir/scrawlmk.log" "$dir/log.before"
}

run_caller() {  # $1 = line, $2 = script, then extra caller arguments
  local line="$1" script="$2"; shift 2
  timeout 60 node "$caller_dir/caller.mjs" --line "$line" "$@" "$script" > "$dir/caller.out" 2>&1
}

wait_code() {  # $1 = file, $2 = seconds; prints the code
  local limit=$(( ${2:-10} * 20 ))
  for ((i = 0; i < limit; i++)); do
    [ -s "$1" ] && { cat "$1"; return 0; }
    sleep 0.05
  done
  echo "none"
}

# Milliseconds since the epoch, for timing a hang-up.
now_ms() { date +%s%3N; }

# The wall has 13 CR LF lines and the log is made of whole entries: name
# padded to 25 and a space, the typed line, an empty line.
check_files() {
  "$py" "$here_remote/remote_fixture.py" --check "$dir" "$caller_name" "$@" || rfail "wall or log not as expected"
}

# Starts the door in $dir in the background, without the sysop's screen,
# with COM1 on the line given; its exit code goes to $dir/.exit-code.
start_door() {  # $1 = SCRAWLMARK_COM1 setting, then extra environment (NAME=VALUE)
  local line="$1"; shift
  rm -f "$dir/.exit-code"
  (
    cd "$dir"
    code=0
    env SCRAWLMARK_HEADLESS=1 SCRAWLMARK_COM1="$line" "$@" timeout 60 "$bin" \
      </dev/null >"$dir/door.out" 2>"$dir/door.err" || code=$?
    echo "$code" > "$dir/.exit-code"
  ) &
  door_job=$!
}

# The door ended (within $1 seconds) with exit code 0.
expect_door_end() {  # $1 = seconds
  local code; code="$(wait_code "$dir/.exit-code" "${1:-10}")"
  [ "$code" = 0 ] || rfail "the door's exit code is $code"
  wait "$door_job" 2>/dev/null || true
}

# Starts the door as a Linux BBS runs a native door: the caller's TCP
# connection on its standard input and output (socat hands over the real
# socket), COM1 left at its default line. Exit code to $dir/.exit-code.
start_stdio_door() {  # $1 = port, then extra environment (NAME=VALUE)
  local port="$1"; shift
  rm -f "$dir/.exit-code"
  {
    echo "cd '$dir' || exit 1"
    echo "code=0"
    echo "env -u SCRAWLMARK_COM1 SCRAWLMARK_HEADLESS=1 $* timeout 60 '$bin' 2>'$dir/door.err' || code=\$?"
    echo "echo \$code > '$dir/.exit-code'"
  } > "$dir/run.sh"
  socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr" "SYSTEM:sh $dir/run.sh,nofork" </dev/null 2>"$dir/socat.err" &
  door_job=$!
}

# A linked pty pair standing in for a modem link: the door takes $dir/pA
# (tty:PATH), the caller $dir/pB. The link holds both sides open itself, so
# the door sees the hang-up when the link ends (kill $link_pid).
start_pty_link() {
  rm -f "$dir/pA" "$dir/pB"
  socat PTY,raw,echo=0,link="$dir/pA" PTY,raw,echo=0,link="$dir/pB" </dev/null 2>"$dir/socat.err" &
  link_pid=$!
  for _ in $(seq 1 100); do
    [ -e "$dir/pA" ] && [ -e "$dir/pB" ] && return 0
    sleep 0.05
  done
  rfail "the pty link did not come up"
}

stop_pty_link() {
  if [ -n "${link_pid:-}" ]; then
    kill "$link_pid" 2>/dev/null || true
    wait "$link_pid" 2>/dev/null || true
  fi
  link_pid=""
}
