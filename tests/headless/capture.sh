#!/bin/sh
# --capture through the real program and ffmpeg: two runs decode to the same
# frames and sound, a lossless frame equals the snapshot of the same moment,
# the frame count and sound length follow the virtual time captured, each
# container carries the codecs it promises, and the failures (missing or
# failing encoder, unwritable target, unknown extension) say so with their
# exit codes and leave nothing under the target's name.
#   capture.sh OBELISK ISSUE_DIR WORKDIR
set -u
obelisk=$1
issue=$2
work=$3
rm -rf "$work" && mkdir -p "$work/issue" && cd "$work" || exit 1
cp "$issue"/* issue/
# Card 4 (16-bit stereo), port 220h, IRQ 5, DMA 1, 22050 Hz: no setup page.
printf '\004\000\040\002\005\001\042\126' >issue/SOUND.CFG
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The intro two seconds in, with its music.
printf 'wait 2s\nsnap shot\n' >two.script
capture() {  # capture FILE [options]: three seconds of the intro
  out=$1
  shift
  "$obelisk" --frontend=headless --dir=issue --script=two.script --capture="$out" --capture-seconds=3 "$@" \
    >/dev/null 2>err.txt || { fail "capture $out $* -> $?"; cat err.txt; }
}
frame_rgb() {  # frame_rgb FILE INDEX OUT: one decoded frame as raw RGB
  ffmpeg -v error -y -i "$1" -vf "select=eq(n\,$2)" -frames:v 1 -f rawvideo -pix_fmt rgb24 "$3"
}
count_frames() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"
}
probe() {  # probe FILE STREAM FIELDS
  ffprobe -v error -select_streams "$2" -show_entries stream="$3" -of csv=p=0 "$1"
}

capture a.mkv
capture b.mkv
ffmpeg -v error -i a.mkv -map 0 -f framemd5 a.md5
ffmpeg -v error -i b.mkv -map 0 -f framemd5 b.md5
[ -s a.md5 ] && cmp -s a.md5 b.md5 || fail "two captures of one script differ"

# 3 s at 70.086 frames a second: instants 0 .. 210 lie before the end.
[ "$(count_frames a.mkv)" = 211 ] || fail "a.mkv has $(count_frames a.mkv) frames, not 211"
# The sound lasts as long: 211 frames of 1796/125875 s at 22050 Hz are
# 66383.2 sound frames.
ffmpeg -v error -y -i a.mkv -map 0:a -f s16le sound.raw
samples=$(($(stat -c %s sound.raw) / 4))
[ "$samples" = 66383 ] || fail "a.mkv has $samples sound frames, not 66383"
# The music is there: not every sample is silence.
[ "$(tr -d '\000' <sound.raw | head -c 1 | wc -c)" = 1 ] || fail "a.mkv is silent"

# The snap at 2 s shows the frame of the last retrace before it; output
# frame 140 (at 140 x 1796/125875 s) shows the same one.
ffmpeg -v error -y -i shot.png -f rawvideo -pix_fmt rgb24 shot.rgb
frame_rgb a.mkv 140 frame.rgb
[ -s shot.rgb ] && cmp -s shot.rgb frame.rgb || fail "frame 140 of a.mkv is not the snapshot at 2 s"
# At 30 frames a second, frame 60 stands for 2 s itself.
capture c.mkv --capture-fps=30
[ "$(count_frames c.mkv)" = 90 ] || fail "c.mkv has $(count_frames c.mkv) frames, not 90"
frame_rgb c.mkv 60 frame30.rgb
cmp -s shot.rgb frame30.rgb || fail "frame 60 of c.mkv (30 fps) is not the snapshot at 2 s"

# Sharing forms: what each container holds.
capture d.mp4 --capture-fps=30
[ "$(probe d.mp4 v:0 codec_name,width,height,pix_fmt)" = "h264,1440,1080,yuv420p" ] ||
  fail "d.mp4 video: $(probe d.mp4 v:0 codec_name,width,height,pix_fmt)"
[ "$(probe d.mp4 a:0 codec_name)" = aac ] || fail "d.mp4 sound: $(probe d.mp4 a:0 codec_name)"
capture e.mp4 --capture-fps=30
ffmpeg -v error -i d.mp4 -map 0 -f framemd5 d.md5
ffmpeg -v error -i e.mp4 -map 0 -f framemd5 e.md5
cmp -s d.md5 e.md5 || fail "two .mp4 captures of one script differ"
capture f.webm --capture-size=4:3 --capture-fps=25
[ "$(probe f.webm v:0 codec_name,width,height)" = "vp9,960,720" ] || fail "f.webm video: $(probe f.webm v:0 codec_name,width,height)"
[ "$(probe f.webm a:0 codec_name)" = opus ] || fail "f.webm sound: $(probe f.webm a:0 codec_name)"
capture g.gif --capture-size=360x200
[ "$(probe g.gif v:0 codec_name,width,height)" = "gif,360,200" ] || fail "g.gif: $(probe g.gif v:0 codec_name,width,height)"

# expect_failure CODE PATTERN TARGET [options]: the exit code, the message,
# and the target as it was before (absent, or "old").
expect_failure() {
  want=$1 pattern=$2 target=$3
  shift 3
  before=$(cat "$target" 2>/dev/null || echo absent)
  PATH="${run_path:-$PATH}" "$obelisk" --frontend=headless --dir=issue --capture-seconds=1 --capture="$target" "$@" \
    >out.txt 2>err.txt
  got=$?
  [ "$got" = "$want" ] || fail "capture $target $* -> $got (want $want)"
  grep -q -e "$pattern" err.txt || { fail "capture $target $*: no \"$pattern\""; cat err.txt; }
  [ "$(wc -l <err.txt)" = 1 ] || { fail "capture $target $*: more than one line"; cat err.txt; }
  after=$(cat "$target" 2>/dev/null || echo absent)
  [ "$before" = "$after" ] || fail "capture $target $*: the target changed"
  leftovers=$(find . -name ".$(basename "$target").*")
  [ -z "$leftovers" ] || fail "capture $target $*: left $leftovers"
}
mkdir -p nothing fake
run_path=$work/nothing
expect_failure 69 'ffmpeg is not installed' missing.mkv
printf '#!/bin/sh\necho "encoder refuses" >&2\nexit 1\n' >fake/ffmpeg
chmod +x fake/ffmpeg
echo old >kept.mkv
run_path=$work/fake:$PATH
expect_failure 69 'ffmpeg failed: encoder refuses' kept.mkv
run_path=
expect_failure 74 'cannot create' no/such/folder/x.mkv
mkdir -p folder.mkv
expect_failure 74 'cannot create folder.mkv: it is a folder' folder.mkv
expect_failure 64 'must end in .mkv, .mp4, .webm or .gif' clip.avi
expect_failure 64 'capture-fps' x.mkv --capture-fps=50
expect_failure 64 'capture-size' x.mkv --capture-size=big
expect_failure 64 'capture-seconds' x.mkv --capture-seconds=0
"$obelisk" --frontend=terminal --capture=x.mkv >out.txt 2>err.txt
[ $? = 64 ] && grep -q 'headless' err.txt || fail "--capture with the terminal front end"

[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
