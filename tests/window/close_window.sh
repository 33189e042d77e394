#!/usr/bin/env bash
# The real program in a window on a virtual X display: its window opens on
# the plain mode, and the desktop's request to end it (SIGTERM) ends it
# cleanly through its exit procedures, as in the terminal: exit code 143
# (128 + SIGTERM) and nothing on standard error.
# Usage: close_window.sh OBELISK ISSUE_DIR. Exit 77 (skipped) without the
# X tools it needs.
set -u
obelisk=$1
issue=$2
command -v xvfb-run >/dev/null && command -v xwininfo >/dev/null || exit 77

if [ -z "${OBELISK_IN_XVFB:-}" ]; then
  OBELISK_IN_XVFB=1 exec xvfb-run -a "$0" "$@"
fi

err=$(mktemp)
trap 'rm -f "$err"' EXIT
SDL_VIDEODRIVER=x11 "$obelisk" --frontend=window --dir="$issue" /b 2>"$err" &
pid=$!

# The window is there once the X server knows it by its title.
for _ in $(seq 100); do
  xwininfo -name obelisk >/dev/null 2>&1 && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ! xwininfo -name obelisk >/dev/null 2>&1; then
  echo "no window appeared" >&2
  cat "$err" >&2
  kill -KILL "$pid" 2>/dev/null
  exit 1
fi

kill -TERM "$pid"
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "still running 10 s after it was asked to end" >&2
  kill -KILL "$pid"
  exit 1
fi
wait "$pid"
code=$?
cat "$err" >&2
if [ "$code" -ne 143 ]; then
  echo "exit code $code, expected 143" >&2
  exit 1
fi
[ ! -s "$err" ]
