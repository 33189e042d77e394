#!/usr/bin/env bash
# obelisk-play in a terminal (tmux): a read-only module plays, the status
# line shows name, order and row, time and length, card and rate; Right
# seeks ahead, space pauses, q quits with 0.
#   player_e2e.sh OBELISK_PLAY ISSUE_DIR
OBELISK=$1
ISSUE=$2
source "$(dirname "${BASH_SOURCE[0]}")/../terminal/e2e_lib.sh"

cp "$ISSUE/OBK-01.DSM" "$work/SONG.DSM"
chmod a-w "$work/SONG.DSM"
# SDL's dummy device stands in for speakers the test machine may not have.
start_pane 120 5 "cd '$work' && SDL_AUDIODRIVER=dummy '$OBELISK' SONG.DSM; echo \"ended \$?\""
expect_text 'SONG.DSM "'
expect_text ' SB 16 44100 Hz'
pane_text | grep -q -E 'order [0-9]+ row [0-9]{2}  0:0[0-9] / [1-9]:[0-9]{2}' || { pane_text >&2; fail "no position and length"; }

seconds_shown() { pane_text | grep -o -E ' [0-9]+:[0-9]{2} /' | head -1 | awk -F'[: ]' '{print $2 * 60 + $3}'; }
before=$(seconds_shown)
keys Right Right
played_past() { [ "$(seconds_shown)" -ge $((before + 20)) ]; }
wait_until 10 played_past || { pane_text >&2; fail "Right did not seek ahead (from $before s)"; }

keys Space
expect_text '[paused]'
keys Space
wait_until 10 bash -c "! tmux -L '$socket' capture-pane -p | grep -qF '[paused]'" || fail "space did not resume"

keys q
expect_text 'ended 0'
echo "all passed"
