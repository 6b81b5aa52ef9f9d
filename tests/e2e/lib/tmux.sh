# Helpers for end-to-end tests that run the door in a private tmux server as
# the sysop's 80x25 screen. Source this file; call tmux_start first.

tmux_start() {  # $1 = server name, $2 = directory, $3... = command
  TMUX_NAME="$1"; shift
  local dir="$1"; shift
  TMUX_CONF="$(mktemp)"
  printf 'set -g status off\nset -g remain-on-exit on\nset -g history-limit 0\n' > "$TMUX_CONF"
  tmux -L "$TMUX_NAME" -f "$TMUX_CONF" new-session -d -x 80 -y 25 -c "$dir" \
    "$* ; echo \$? > '$dir/.exit-code'"
  trap tmux_stop EXIT
}

tmux_stop() {
  tmux -L "$TMUX_NAME" kill-server 2>/dev/null || true
  rm -f "$TMUX_CONF"
}

screen_text() { tmux -L "$TMUX_NAME" capture-pane -p; }
screen_row() { screen_text | sed -n "${1}p"; }
screen_ansi() { tmux -L "$TMUX_NAME" capture-pane -p -e; }
send() { tmux -L "$TMUX_NAME" send-keys "$@"; }
# Types text literally, one key at a time.
type_text() { tmux -L "$TMUX_NAME" send-keys -l -- "$1"; }

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  screen_text >&2 || true
  exit 1
}

# Waits until the screen shows the text (a grep -E pattern).
wait_for() {  # $1 = pattern, $2 = seconds (default 10)
  local limit=$(( ${2:-10} * 10 ))
  for ((i = 0; i < limit; i++)); do
    screen_text | grep -Eq -- "$1" && return 0
    sleep 0.1
  done
  fail "timed out waiting for: $1"
}

# Waits until the door has ended; prints its exit code.
wait_exit() {  # $1 = directory, $2 = seconds
  local limit=$(( ${2:-10} * 10 ))
  for ((i = 0; i < limit; i++)); do
    [ -s "$1/.exit-code" ] && { cat "$1/.exit-code"; return 0; }
    sleep 0.1
  done
  fail "the door did not end"
}

# Cursor position as "column row", 1-based.
cursor_pos() {
  tmux -L "$TMUX_NAME" display-message -p '#{e|+:#{cursor_x},1} #{e|+:#{cursor_y},1}'
}

# Waits until the cursor stands at "column row".
wait_cursor() {  # $1 = "column row"
  for _ in $(seq 1 100); do [ "$(cursor_pos)" = "$1" ] && return 0; sleep 0.1; done
  fail "cursor never reached $1 (at $(cursor_pos))"
}

# The screen row holds this text (blanks at its end aside).
expect_row() {  # $1 = row, $2 = text
  local got; got="$(screen_row "$1" | sed 's/ *$//')"
  [ "$got" = "$2" ] || fail "row $1: expected '$2', got '$got'"
}
