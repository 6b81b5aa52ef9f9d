#!/usr/bin/env bash
# The sysop's terminal for real: the terminal driver runs in a private tmux
# server, keys are typed with send-keys, and what the pane shows is compared
# cell by cell (glyph, colours, bold, blink) with the driver's screen model.
#
#   terminal_screen.sh SCRAWLMARK SOURCE_DIR TERMINAL_DRIVER
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"

src=$2
driver=$3
check="$src/tests/e2e/lib/terminal_check.py"
if ! command -v tmux >/dev/null; then
  echo "tmux is not installed"
  exit 77
fi

work=$(mktemp -d)
sock="scrawl-terminal-$$"
tmx() { tmux -L "$sock" "$@"; }
cleanup() {
  tmx kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export LANG=C.UTF-8
unset LC_ALL TMUX

cat >"$work/tmux.conf" <<'EOF'
set -g status off
set -g remain-on-exit on
EOF

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# wait_until SECONDS COMMAND...: true once COMMAND succeeds.
wait_until() {
  local limit=$(($1 * 10))
  shift
  for ((i = 0; i < limit; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

status_is() { [[ -f $1/status && $(cat "$1/status") == "$2" ]]; }

# The pane shows exactly what the model holds.
pane_matches() {
  local dir=$1 name=$2 mode=$3
  tmx capture-pane -p -e -N -t "$name" >"$dir/capture"
  "$py" "$check" compare "$dir/model" "$dir/capture" "$mode" >"$dir/differences"
}

cursor_matches() {
  local dir=$1 name=$2
  [[ $(tmx display -p -t "$name" '#{cursor_x},#{cursor_y},#{cursor_flag}') == $("$py" "$check" cursor "$dir/model") ]]
}

echo_is() { [[ $("$py" "$check" echo "$1/model") == "$2" ]]; }

# start NAME TERM [ENV-ASSIGNMENTS...]: a session of 80x25 running the
# driver (with DRIVER_ARGS), which leaves its exit code in DIR/exit; the pane
# stays for inspection.
start() {
  local name=$1 term=$2
  shift 2
  local dir="$work/$name"
  mkdir -p "$dir"
  {
    printf '%q ' "$driver" "$dir" "${DRIVER_ARGS[@]}"
    printf '\necho $? >%q\nexec sleep 600\n' "$dir/exit"
  } >"$dir/run.sh"
  if ! tmx info >/dev/null 2>&1; then
    tmx -f "$work/tmux.conf" start-server \; set -g exit-empty off
  fi
  tmx set -g default-terminal "$term"
  tmx new-session -d -s "$name" -x 80 -y 25 "env -u SCRAWLMARK_HEADLESS $* sh $dir/run.sh"
}

# A full visit of the driver on a terminal of the given type; with
# "drawing-only", just the picture and the ending (for terminal types whose
# key sequences are not the ones tmux sends).
run_visit() {
  local name=$1 term=$2 mode=$3 scope=${4:-full}
  local dir="$work/$name"
  DRIVER_ARGS=()
  start "$name" "$term"
  if ! wait_until 10 status_is "$dir" active; then
    fail "$name: driver did not open the terminal ($(cat "$dir/status" 2>/dev/null || echo no status))"
    return
  fi

  wait_until 5 pane_matches "$dir" "$name" "$mode" || fail "$name: first drawing: $(cat "$dir/differences")"
  cursor_matches "$dir" "$name" || fail "$name: cursor not at the model's cursor"

  if [[ $scope == full ]]; then
    run_keys "$name" "$mode"
  fi

  # ESC ends the driver, which gives the terminal back as it found it.
  tmx send-keys -t "$name" Escape
  if wait_until 5 test -f "$dir/exit"; then
    [[ $(cat "$dir/exit") == 0 ]] || fail "$name: exit code $(cat "$dir/exit")"
    status_is "$dir" done || fail "$name: status $(cat "$dir/status")"
    [[ $(tmx display -p -t "$name" '#{alternate_on},#{cursor_flag}') == 0,1 ]] ||
      fail "$name: terminal not restored"
  else
    fail "$name: ESC did not end the driver"
  fi
}

# Keys, bell, cursor visibility and a resize, on a running driver.
run_keys() {
  local name=$1 mode=$2
  local dir="$work/$name"
  tmx send-keys -t "$name" F1 F10 Up Down Left Right Home End PPage NPage IC DC a Z
  tmx send-keys -t "$name" -l 'é'
  tmx send-keys -t "$name" Enter BSpace Tab
  local keys="0 59 0 68 0 72 0 80 0 75 0 77 0 71 0 79 0 73 0 81 0 82 0 83 97 90 130 13 8 9"
  wait_until 5 echo_is "$dir" "$keys" || fail "$name: keys read as '$("$py" "$check" echo "$dir/model")'"
  wait_until 5 pane_matches "$dir" "$name" "$mode" || fail "$name: after keys: $(cat "$dir/differences")"
  wait_until 5 cursor_matches "$dir" "$name" || fail "$name: cursor does not follow the echo"

  # F3 writes a BEL into the model: the terminal rings it.
  tmx send-keys -t "$name" F3
  wait_until 5 echo_is "$dir" "$keys 0 61" || fail "$name: F3 not read"
  wait_until 5 test "$(tmx display -p -t "$name" '#{window_bell_flag}')" = 1 || fail "$name: no bell"

  # F2 hides the cursor through the model's cursor shape.
  tmx send-keys -t "$name" F2
  wait_until 5 echo_is "$dir" "$keys 0 61 0 60" || fail "$name: F2 not read"
  wait_until 5 cursor_matches "$dir" "$name" || fail "$name: cursor not hidden"
  [[ $(tmx display -p -t "$name" '#{cursor_flag}') == 0 ]] || fail "$name: cursor still shown"

  # A smaller terminal loses part of the picture; growing back redraws it.
  tmx resize-window -t "$name" -x 60 -y 20
  wait_until 5 test "$(tmx display -p -t "$name" '#{window_width}x#{window_height}')" = 60x20 ||
    fail "$name: resize"
  sleep 0.3
  tmx resize-window -t "$name" -x 80 -y 25
  wait_until 5 pane_matches "$dir" "$name" "$mode" || fail "$name: after resize: $(cat "$dir/differences")"

  tmx send-keys -t "$name" F2
  wait_until 5 cursor_matches "$dir" "$name" || fail "$name: cursor not shown again"
  [[ $(tmx display -p -t "$name" '#{cursor_flag}') == 1 ]] || fail "$name: cursor still hidden"
}

# A run that must leave the terminal alone.
run_headless() {
  local name=$1
  shift
  local dir="$work/$name"
  DRIVER_ARGS=()
  if [[ ${1:-} == --caller-stdin ]]; then
    DRIVER_ARGS=(--caller-stdin)
    shift
  fi
  start "$name" tmux-256color "$@"
  wait_until 10 test -f "$dir/exit" || { fail "$name: driver did not end"; return; }
  status_is "$dir" headless || fail "$name: status $(cat "$dir/status" 2>/dev/null || echo none)"
  [[ $(tmx display -p -t "$name" '#{alternate_on}') == 0 ]] || fail "$name: alternate screen entered"
  [[ -z $(tmx capture-pane -p -t "$name" | tr -d ' \n') ]] || fail "$name: something was drawn"
}

run_visit sixteen tmux-256color sixteen
run_visit eight screen eight
run_visit mono vt100 mono drawing-only
run_headless headless SCRAWLMARK_HEADLESS=1
run_headless caller --caller-stdin

if ((failures > 0)); then
  echo "$failures failures"
  exit 1
fi
echo "terminal: all checks passed"
