# Shared by the end-to-end tests: the real program in a tmux pane on a
# private server, driven with send-keys and read back with capture-pane.
# Sourced with OBELISK (the binary) and ISSUE (the issue's folder) set.
# Nothing here sleeps for a fixed time: every wait polls with a deadline.

set -euo pipefail

if ! command -v tmux >/dev/null; then
  echo "tmux is not installed: skipped"
  exit 77
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
socket=""
sockets=()

cleanup() {
  for s in "${sockets[@]}"; do tmux -L "$s" kill-server 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts `command` (run by bash) in a COLS x ROWS pane, on a tmux server of
# its own. The pane stays open when it ends, so the screen can still be
# read.
start_pane() {
  local cols=$1 rows=$2 command=$3
  socket="obelisk-e2e-$$-${#sockets[@]}"
  sockets+=("$socket")
  printf 'set -g remain-on-exit on\nset -g status off\n' >"$work/tmux.conf"
  tmux -L "$socket" -f "$work/tmux.conf" new-session -d -x "$cols" -y "$rows" \
    "env TERM=screen COLORTERM=truecolor bash -c $(printf '%q' "$command")"
}

capture() { tmux -L "$socket" capture-pane -p -e -N; }
pane_text() { tmux -L "$socket" capture-pane -p; }
pane_format() { tmux -L "$socket" display -p "$1"; }
keys() { tmux -L "$socket" send-keys "$@"; }

# Polls `condition` (a command) every tenth of a second for up to `seconds`.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  while ((SECONDS < deadline)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  "$@"
}

screen_matches() {
  capture >"$work/capture"
  python3 "$here/compare_screen.py" --quiet "$@" "$work/capture"
}

# Waits until the pane shows the cells in `expected` (at TOP, LEFT when
# given); on timeout prints the differences and fails.
expect_screen() {
  local expected=$1 top=${2:-0} left=${3:-0}
  if ! wait_until 10 screen_matches --top "$top" --left "$left" "$expected"; then
    capture >"$work/capture"
    python3 "$here/compare_screen.py" --top "$top" --left "$left" "$expected" "$work/capture" || true
    fail "the pane does not show $(basename "$expected")"
  fi
}

text_shown() { pane_text | grep -qF -- "$1"; }

expect_text() {
  if ! wait_until 10 text_shown "$1"; then
    pane_text >&2
    fail "the pane does not show \"$1\""
  fi
}

file_there() { [ -s "$1" ]; }

wait_for_file() {
  wait_until 20 file_there "$1" || fail "$1 never appeared"
}

# The headless run of the same keys: NAME.cells for every snap in `script`.
# A script that ends while the magazine still waits for a key ends with 124.
headless_snaps() {
  local script=$1 status=0
  (cd "$work" && "$OBELISK" --frontend=headless --script="$script" --dir="$ISSUE" /b 2>"$work/headless.err") ||
    status=$?
  if [ "$status" != 0 ] && [ "$status" != 124 ]; then
    cat "$work/headless.err" >&2
    fail "the headless run of $(basename "$script") ended with $status"
  fi
}

obelisk_pid() { pgrep -n -x obelisk -P "$(pane_format '#{pane_pid}')"; }
