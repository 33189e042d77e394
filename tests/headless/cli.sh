#!/bin/sh
# The obelisk command line: host options, their errors and exit codes,
# script errors before the run, and --export-art.
#   cli.sh OBELISK WORKDIR
set -u
obelisk=$1
work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0

# expect_run CODE PATTERN ARGS...: the exit code, and PATTERN somewhere in
# standard output or standard error.
expect_run() {
  want=$1 pattern=$2
  shift 2
  "$obelisk" "$@" >out.txt 2>err.txt
  got=$?
  if [ "$got" -ne "$want" ] || { [ -n "$pattern" ] && ! grep -q -e "$pattern" out.txt err.txt; }; then
    echo "FAIL: obelisk $* -> $got (want $want, \"$pattern\")"
    cat out.txt err.txt
    failures=$((failures + 1))
  fi
}

expect_run 64 'unknown option --bogus' --bogus
expect_run 64 'usage: obelisk' --bogus
expect_run 64 'unknown processor class' --cpu=486
expect_run 64 'unknown front end' --frontend=tv
expect_run 64 'heap' --heap=700
expect_run 64 'heap' --heap=lots
expect_run 0 'usage: obelisk' --help
expect_run 0 '^obelisk [0-9]' --version

printf 'idle\nwait forever\n' >bad.txt
expect_run 64 'bad.txt:2: cannot understand "wait forever"' --frontend=headless --script=bad.txt
expect_run 66 'cannot read the script' --frontend=headless --script=missing.txt
mkdir -p scripts
expect_run 66 'cannot read the script' --frontend=headless --script=scripts

expect_run 0 '' --export-art=art
for name in PlainScreen1 GameScreen intro-1 packs-14; do
  for ext in bin png; do
    [ -s "art/$name.$ext" ] || { echo "FAIL: art/$name.$ext missing"; failures=$((failures + 1)); }
  done
done
# A 43-row page is 43 x 16 = 688 lines tall: the PNG's height field.
height=$(od -An -tu1 -j20 -N4 art/intro-1.png | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
[ "$height" = 688 ] || { echo "FAIL: intro-1.png is $height lines tall"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
