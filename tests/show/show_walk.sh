#!/bin/sh
# The show mode through obelisk's headless front end, on a copy of the
# issue whose SOUND.CFG chooses the card "none", so no setup page is asked.
# usage: show_walk.sh OBELISK ISSUE_DIR SCRIPT SNAPSHOT_DIR [HOST OPTION...]
set -eu
obelisk=$1 issue=$2 script=$3 out=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$issue"/* "$work"/
# 00 00 20 02 05 01 44 AC: card 0, port 220h, IRQ 5, DMA 1, 44100 Hz.
printf '\000\000\040\002\005\001\104\254' > "$work/SOUND.CFG"
mkdir -p "$out"
cd "$out"
status=0
"$obelisk" --frontend=headless --dir="$work" --script="$script" "$@" || status=$?
exit "$status"
