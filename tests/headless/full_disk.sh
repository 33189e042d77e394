#!/bin/sh
# Every file the host writes on a full disk: a file-size limit of one block
# (its signal ignored, so writes fail with an error as on a full disk) makes
# each write fail half-way. The run says so, and the file that held the
# name before is still there byte for byte, with no half file or temporary
# beside it.
#   full_disk.sh OBELISK ISSUE_DIR WORKDIR
set -u
obelisk=$1 issue=$2 work=$3
rm -rf "$work" && mkdir -p "$work/issue" && cd "$work" || exit 1
cp "$issue"/* issue/
# A Sound Blaster at port 220h, IRQ 5, DMA 1, 22050 Hz: no setup pages,
# and music for --audio-out.
printf '\001\000\040\002\005\001\042\126' > issue/SOUND.CFG
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# full_run WANT_CODE ARGS...: obelisk under the limit; messages go to
# err.txt, which is small enough to stay under it.
full_run() {
  want=$1
  shift
  ( trap '' XFSZ; ulimit -f 1; exec "$obelisk" --frontend=headless --dir=issue "$@" ) >out.txt 2>err.txt
  got=$?
  [ "$got" -eq "$want" ] || { fail "obelisk $* -> $got under a full disk (want $want)"; cat out.txt err.txt; }
  grep -q 'cannot write' err.txt || fail "obelisk $* did not say what it could not write"
}

# same OLD NEW: NEW holds exactly what OLD held.
same() { cmp -s "$1" "$2" || fail "$2 changed"; }

# No temporary file left beside the names the host writes.
no_leftovers() {
  left=$(find "$@" -name '.*.??????' 2>/dev/null)
  [ -z "$left" ] || fail "temporary files left: $left"
}

printf 'idle\nsnap shots/menu\n' >snap.txt
"$obelisk" --frontend=headless --dir=issue --script=snap.txt /b >/dev/null 2>&1
[ "$?" -eq 124 ] || fail "the snapshot run without a limit"
mkdir -p old
for ext in png txt cells; do
  [ -s "shots/menu.$ext" ] || fail "shots/menu.$ext missing"
  cp "shots/menu.$ext" "old/menu.$ext"
done
# The same snapshot after a key: another picture, which cannot be written.
printf 'idle\nkey Down\nwait 100ms\nsnap shots/menu\n' >snap2.txt
full_run 3 --script=snap2.txt /b
for ext in png txt cells; do same "old/menu.$ext" "shots/menu.$ext"; done
no_leftovers shots

printf 'old sound\n' >sound.wav
cp sound.wav old/sound.wav
# Through the intro to the menu and out: the program ends with 0, so the
# WAV file that cannot be written is what the run reports.
printf 'idle\nkey Esc\nidle\n' >leave.txt
full_run 74 --script=leave.txt --audio-out=sound.wav
same old/sound.wav sound.wav
no_leftovers .

mkdir -p art
printf 'old picture\n' >art/PlainScreen1.bin
cp art/PlainScreen1.bin old/PlainScreen1.bin
full_run 1 --export-art=art
same old/PlainScreen1.bin art/PlainScreen1.bin
no_leftovers art

[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
