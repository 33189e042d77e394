#!/bin/sh
# What a new reader meets on the command line: help under the names people
# type, the README's option table against --help, and the word about the
# issue's folder before the program starts.
#   first_hour.sh OBELISK SOURCE_DIR WORKDIR [OBELISK_PLAY]
set -u
obelisk=$1
source=$2
work=$3
player=${4:-}
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect_run CODE PATTERN ARGS...: the exit code, and PATTERN (grep -E) in
# standard output or standard error; a PATTERN starting with ! must not be
# in either.
expect_run() {
  want=$1 pattern=$2
  shift 2
  "$@" >out.txt 2>err.txt </dev/null
  got=$?
  case $pattern in
    '!'*) ! grep -q -E -e "${pattern#!}" out.txt err.txt; found=$? ;;
    *) grep -q -E -e "$pattern" out.txt err.txt; found=$? ;;
  esac
  if [ "$got" -ne "$want" ] || [ "$found" -ne 0 ]; then
    fail "$* -> $got (want $want, \"$pattern\")"
    cat out.txt err.txt
  fi
}

# Help, whichever way it is asked for; after -- the words are the magazine's.
for asked in --help -h '/?'; do
  expect_run 0 '^usage: obelisk ' "$obelisk" "$asked"
  expect_run 0 '^usage: obelisk ' "$obelisk" --frontend=headless "$asked"
done
mkdir issue && cp "$source/issue/Obk-01.Dat" issue/
expect_run 124 'waits for a key' "$obelisk" --frontend=headless --dir=issue -- '/?'

# The README's option table and --help name the same options. Each side's
# option column: the README's first table cells under "## Running", the
# help's lines that start with an option.
option_names() { grep -o -E -e '--[a-z][a-z0-9-]*|-h|/\?' | sort -u; }
"$obelisk" --help | grep -E '^  [-/]' | sed -E 's/^  //; s/  .*//' | option_names >help-options.txt
sed -n '/^## Running/,/^## /p' "$source/README.md" | grep '^| `' | sed 's/ | .*//' | option_names >readme-options.txt
if ! cmp -s help-options.txt readme-options.txt; then
  fail "the README's option table and --help differ (< only in --help, > only in the README):"
  diff help-options.txt readme-options.txt | grep '^[<>]'
fi
[ -s help-options.txt ] || fail "no options found in --help"

# The issue's folder: missing is an error; without the index file the run
# goes on after one line saying which folder was used.
expect_run 66 '^obelisk: --dir=/nonexistent/issue: no such folder$' "$obelisk" --dir=/nonexistent/issue
touch plain-file
expect_run 66 'plain-file: not a folder' "$obelisk" --frontend=headless --dir=plain-file
mkdir empty
expect_run 124 "^obelisk: the issue's folder is $work/empty, which has no Obk-01.Dat; name the issue's folder with --dir=PATH$" \
  "$obelisk" --frontend=headless --dir=empty
(cd empty && expect_run 124 "folder is $work/empty \\(the current folder\\), which has no Obk-01.Dat" \
  "$obelisk" --frontend=headless)
[ "$(grep -c "issue's folder" err.txt)" -le 1 ] || fail "the hint comes more than once"
expect_run 124 "!issue's folder" "$obelisk" --frontend=headless --dir=issue
mkdir lower && cp issue/Obk-01.Dat lower/obk-01.dat
expect_run 124 "!issue's folder" "$obelisk" --frontend=headless --dir=lower
if [ "$(id -u)" -ne 0 ]; then
  mkdir locked && cp issue/Obk-01.Dat locked/ && chmod a-w locked
  expect_run 124 "locked, which is not writable" "$obelisk" --frontend=headless --dir=locked
  chmod u+w locked
fi

if [ -n "$player" ]; then
  for asked in --help -h; do
    expect_run 0 '^usage: obelisk-play ' "$player" "$asked"
  done
  expect_run 2 'bad option --bogus' "$player" --bogus x.dsm
fi

[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
