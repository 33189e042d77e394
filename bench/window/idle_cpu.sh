#!/usr/bin/env bash
# Processor time and memory of the real program in a window while the plain
# main menu waits for a key (its cursor blinking), on a virtual X display:
# 10 s measured after the menu has settled, from the process's own
# counters. Target: under 2 % of one core.
# Usage: idle_cpu.sh OBELISK ISSUE_DIR
set -eu
obelisk=$1
issue=$2
x_display=$(dirname "$0")/../../tests/window/x_display.sh
state=$(mktemp -d)
"$x_display" start "$state" >/dev/null
pid=
trap '[ -n "$pid" ] && kill -TERM $pid 2>/dev/null; wait $pid 2>/dev/null; "$x_display" stop "$state"; rm -rf "$state"' EXIT

"$x_display" run "$state" "$obelisk" --frontend=window --dir="$issue" /b &
pid=$!
sleep 3
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep 10
after=$(ticks)
hz=$(getconf CLK_TCK)
percent=$(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN {printf "%.2f", t * 100 / hz / 10}')
echo "processor while the main menu waits: $percent % of one core (10 s)"
grep -E 'VmRSS|VmHWM' "/proc/$pid/status"
awk -v p="$percent" 'BEGIN {exit !(p < 2)}' && echo "target under 2 %: met" || { echo "target under 2 %: missed"; exit 1; }
