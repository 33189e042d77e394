#!/usr/bin/env bash
# The plain mode walked in a real terminal: obelisk --frontend=terminal /b
# in an 80x25 tmux pane, driven with send-keys. After every step the pane
# (characters and colours) must show what the headless front end snaps
# for the same keys. After the end the terminal's settings are those it
# had before, and the end picture stays in the normal screen with the
# cursor where the magazine left it.
#
#   e2e_walk.sh OBELISK ISSUE_DIR
OBELISK=$1
ISSUE=$2
source "$(dirname "$0")/e2e_lib.sh"

# tmux key : headless key. tmux sends Home and End as the VT220's Find and
# Select (ESC [ 1 ~, ESC [ 4 ~).
steps=(
  "Up:Up" "Down:Down"
  "Enter:Enter" "Enter:Enter"
  "Down:Down" "NPage:PgDn" "End:End" "PPage:PgUp" "Home:Home" "P:P"
  "Escape:Esc" "Escape:Esc"
  "Down:Down" "Enter:Enter" "Down:Down" "Enter:Enter" "Escape:Esc" "Up:Up" "Escape:Esc"
  "Up:Up" "Escape:Esc"
)

{
  echo "idle"
  echo "snap step0"
  for i in "${!steps[@]}"; do
    echo "key ${steps[$i]#*:}"
    echo "idle"
    echo "snap step$((i + 1))"
  done
} >"$work/walk.script"
headless_snaps "$work/walk.script"
last=${#steps[@]}

start_pane 80 25 "stty -g >$work/before; '$OBELISK' --frontend=terminal --dir='$ISSUE' /b; echo \$? >$work/code; stty -g >$work/after; exec sleep 600"

expect_screen "$work/step0.cells"
[ "$(pane_format '#{alternate_on}')" = 1 ] || fail "the magazine is not on the alternate screen"
for i in "${!steps[@]}"; do
  keys "${steps[$i]%%:*}"
  expect_screen "$work/step$((i + 1)).cells"
done

wait_for_file "$work/code"
[ "$(cat "$work/code")" = 0 ] || fail "exit code $(cat "$work/code")"
wait_for_file "$work/after"
cmp -s "$work/before" "$work/after" || fail "terminal settings changed: $(cat "$work/before") -> $(cat "$work/after")"
[ "$(pane_format '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
expect_screen "$work/step$last.cells"
[ "$(pane_format '#{cursor_x},#{cursor_y}')" = "0,23" ] || fail "cursor at $(pane_format '#{cursor_x},#{cursor_y}')"
echo "walked ${#steps[@]} steps"
