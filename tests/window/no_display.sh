#!/bin/sh
# --frontend=window with no display to open a window on: one line saying
# "no display: ..." on standard error and exit code 69, at once (before
# any sound library or the magazine starts); auto falls back instead.
#   no_display.sh OBELISK ISSUE_DIR WORKDIR
set -u
obelisk=$1 issue=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0

# expect_no_display WHAT ENV...: the run with that environment.
expect_no_display() {
  what=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" "$obelisk" --frontend=window --dir="$issue" /b \
    >out.txt 2>err.txt </dev/null
  got=$?
  if [ "$got" -ne 69 ] || [ "$(wc -l <err.txt)" -ne 1 ] || ! grep -q '^obelisk: no display: ' err.txt; then
    echo "FAIL: $what -> $got (want 69 and one \"no display\" line)"
    cat err.txt
    failures=$((failures + 1))
  fi
}

expect_no_display "no DISPLAY or WAYLAND_DISPLAY"
expect_no_display "a DISPLAY nobody answers" DISPLAY=:64999

# auto still falls back: a display nobody answers is no display, and with
# no terminal either the headless front end runs (and stops at the first
# key the program waits for).
env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:64999 "$obelisk" --dir="$issue" /b >out.txt 2>err.txt </dev/null
got=$?
if [ "$got" -ne 124 ] || grep -q 'no display' err.txt; then
  echo "FAIL: auto with a display nobody answers -> $got (want 124, the headless front end)"
  cat err.txt
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
