#!/usr/bin/env bash
# Any size: 80x25 centred in a larger pane; in a smaller one the size
# message, centred; the picture back when the pane grows again.
#
#   e2e_resize.sh OBELISK ISSUE_DIR
OBELISK=$1
ISSUE=$2
source "$(dirname "$0")/e2e_lib.sh"

printf 'idle\nsnap menu\nkey Down\nidle\nsnap articles\n' >"$work/menu.script"
headless_snaps "$work/menu.script"

start_pane 80 25 "'$OBELISK' --frontend=terminal --dir='$ISSUE' /b; exec sleep 600"
expect_screen "$work/menu.cells"

tmux -L "$socket" resize-window -x 60 -y 20
expect_text "obelisk needs a terminal of at least 80x25."
expect_text "This one is 60x20."
row=$(pane_text | grep -n "This one is" | cut -d: -f1)
[ "$row" = 11 ] || fail "size message on line $row, not centred"

# Keys still reach the magazine while the message shows.
keys Down
tmux -L "$socket" resize-window -x 100 -y 30
expect_screen "$work/articles.cells" 2 10

tmux -L "$socket" resize-window -x 80 -y 25
expect_screen "$work/articles.cells"
echo "size message, centring and the way back"
