#!/usr/bin/env bash
# Every way out gives the terminal back exactly as it was: Ctrl-C (the
# magazine's Ctrl-Break, exit 255), SIGTERM and SIGHUP (128 + the signal),
# and Ctrl-Z suspends with the terminal restored while stopped, the
# picture coming back on fg.
#
#   e2e_signals.sh OBELISK ISSUE_DIR
OBELISK=$1
ISSUE=$2
source "$(dirname "$0")/e2e_lib.sh"

printf 'idle\nsnap menu\n' >"$work/menu.script"
headless_snaps "$work/menu.script"

run_line="'$OBELISK' --frontend=terminal --dir='$ISSUE' /b"

# Runs the magazine to its main menu, does `action`, and expects exit code
# `code` with the settings restored and the normal screen back.
ends_restored() {
  local name=$1 code=$2
  shift 2
  rm -f "$work/before" "$work/after" "$work/code"
  start_pane 80 25 "stty -g >$work/before; $run_line; echo \$? >$work/code; stty -g >$work/after; exec sleep 600"
  expect_screen "$work/menu.cells"
  "$@"
  wait_for_file "$work/code"
  [ "$(cat "$work/code")" = "$code" ] || fail "$name: exit code $(cat "$work/code"), expected $code"
  wait_for_file "$work/after"
  cmp -s "$work/before" "$work/after" || fail "$name: terminal settings changed"
  [ "$(pane_format '#{alternate_on}')" = 0 ] || fail "$name: still on the alternate screen"
  # The end picture scrolled up by one line, the cursor on the line below
  # it, where the prompt covers none of it.
  [ "$(pane_format '#{cursor_x},#{cursor_y}')" = "0,24" ] || fail "$name: cursor at $(pane_format '#{cursor_x},#{cursor_y}')"
  tmux -L "$socket" kill-server
  echo "$name: restored, exit $code"
}

send_signal() { kill "-$1" "$(obelisk_pid)"; }

ends_restored "Ctrl-C" 255 keys C-c
ends_restored "SIGTERM" 143 send_signal TERM
ends_restored "SIGHUP" 129 send_signal HUP

# Ctrl-Z under a shell with job control: stopped, the terminal in its own
# mode and on the normal screen; fg brings the picture back.
rm -f "$work/before" "$work/during" "$work/after" "$work/code"
start_pane 80 25 "set -m; stty -g >$work/before; $run_line; stty -g >$work/during; read -r line; fg; echo \$? >$work/code; stty -g >$work/after; exec sleep 600"
expect_screen "$work/menu.cells"
keys C-z
wait_for_file "$work/during"
cmp -s "$work/before" "$work/during" || fail "suspended: terminal settings not restored"
[ "$(pane_format '#{alternate_on}')" = 0 ] || fail "suspended: still on the alternate screen"
keys "go" Enter
expect_screen "$work/menu.cells"
[ "$(pane_format '#{alternate_on}')" = 1 ] || fail "continued: not on the alternate screen"
keys Escape
wait_for_file "$work/code"
[ "$(cat "$work/code")" = 0 ] || fail "after fg: exit code $(cat "$work/code")"
wait_for_file "$work/after"
cmp -s "$work/before" "$work/after" || fail "after fg: terminal settings changed"
echo "Ctrl-Z and fg: restored while stopped, picture back"
