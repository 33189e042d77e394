#!/usr/bin/env bash
# The whole show in a terminal (tmux) at the wall clock's pace, keys typed
# as a reader would, with the sound card playing into SDL's audio device:
# the sound setup (a Sound Blaster 16 at 44100 Hz), the intro, a minute of the
# main menu with its music, the entry list, an article, and out through
# the ending. Prints the sound device's underruns over the walk (what the
# program reports when it ends) and the processor time of the show menu.
# Usage: show_walk.sh OBELISK ISSUE_DIR [MENU_SECONDS]
# The sound device is SDL's choice (SDL_AUDIODRIVER; the bench target
# sets the dummy one, which plays at the real pace).
set -eu
obelisk=$1
issue=$2
menu_s=${3:-60}
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 77; }

work=$(mktemp -d)
socket="obelisk-walk-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/issue"
cp "$issue"/* "$work/issue/"
rm -f "$work/issue/SOUND.CFG"

tmux -L "$socket" new-session -d -x 100 -y 30 \
  "SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-} '$obelisk' --frontend=terminal --dir='$work/issue' 2>'$work/err'; echo \$? >'$work/code'; sleep 600"
key() { tmux -L "$socket" send-keys "$@"; }
shows() { tmux -L "$socket" capture-pane -p | grep -qF -- "$1"; }
wait_for() {
  for _ in $(seq 600); do
    shows "$1" && return 0
    sleep 0.1
  done
  echo "never showed: $1" >&2
  tmux -L "$socket" capture-pane -p >&2
  exit 1
}
pid_of_obelisk() { pgrep -f -n -- "--dir=$work/issue"; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

wait_for "the music needs a sound card"
# A page lets go of keys typed while it moves: one key at a time, each
# page once it is there.
page() {
  wait_for "pg ║  $1  ║"
  shift
  for k in "$@"; do
    sleep 0.7
    key "$k"
  done
}
page 1 Down Down Down Down Enter
page 2 Enter
page 3 Enter
page 4 Enter
page 5 Down Down Down Down Down Down Down Enter
wait_for ". ..intro.. ."
started=$(date +%s.%N)
sleep "$(awk -v m="$menu_s" 'BEGIN {print m / 4}')"
pid=$(pid_of_obelisk)
before=$(ticks "$pid")
sleep "$(awk -v m="$menu_s" 'BEGIN {print m / 2}')"
after=$(ticks "$pid")
sleep "$(awk -v m="$menu_s" 'BEGIN {print m / 4}')"
key Enter
wait_for "((01"
sleep 2
key Enter
sleep 5
key Escape
wait_for "((01"
sleep 2
key Escape
wait_for ". ..intro.. ."
sleep 2
key Escape
for _ in $(seq 600); do
  [ -s "$work/code" ] && break
  sleep 0.1
done
[ -s "$work/code" ] || { echo "the program did not end" >&2; exit 1; }

hz=$(getconf CLK_TCK)
echo "show walk in a terminal (${SDL_AUDIODRIVER:-default} audio): exit code $(cat "$work/code")"
awk -v t=$((after - before)) -v hz="$hz" -v s="$menu_s" \
  'BEGIN {printf "show menu with music: %.2f %% of one core over %.0f s\n", t * 100 / hz / (s / 2), s / 2}'
cat "$work/err"
underruns=$(sed -n 's/.*ran dry \([0-9]*\) time.*/\1/p' "$work/err")
echo "audio underruns over the walk: ${underruns:-0}"
[ "${underruns:-0}" -eq 0 ]
