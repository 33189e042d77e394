#!/usr/bin/env python3
"""Makes issue/OBK-01.DSM from tools/music/obk-01.song.

    build.py                 synthesize the instruments, write the module
    build.py --check         exit 1 unless the committed module is what the
                             song makes now
    build.py --samples DIR   also write every instrument as DIR/NN-name.wav
    build.py --show PATTERN  print one pattern as a tracker grid
"""

import argparse
import os
import signal
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import dsm    # noqa: E402
import song   # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
SONG_FILE = os.path.join(HERE, "obk-01.song")
MODULE_FILE = os.path.join(ROOT, "issue", "OBK-01.DSM")
NOTE_NAMES = ("C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-")


def wav_bytes(data, rate):
    """8-bit mono PCM with the canonical 44-byte header (unsigned samples)."""
    pcm = bytes((v + 128) & 0xFF for v in data)
    return (b"RIFF" + struct.pack("<I", 36 + len(pcm)) + b"WAVE"
            + b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate, 1, 8)
            + b"data" + struct.pack("<I", len(pcm)) + pcm)


def show_pattern(tune, name):
    columns = [song.track_rows(tune, name, t) for t in tune.tracks]
    print("pattern %s   " % name + " | ".join("%-13s" % t for t in tune.tracks))
    for r in range(dsm.ROWS):
        cells = []
        for column in columns:
            row = column[r]
            note = "..."
            if row.note is not None:
                note = NOTE_NAMES[row.note % 12] + str(row.note // 12 - 1)
            inst = "%02d" % row.instrument if row.instrument is not None else ".."
            vol = "%02d" % row.volume if row.volume is not None else ".."
            fx = "%X%02X" % row.effect if row.effect is not None else "..."
            cells.append("%s %s %s %s" % (note, inst, vol, fx))
        print("%02d  " % r + " | ".join(cells))


def main():
    # Quietly stop when a printed pattern is piped into `head`.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--song", default=SONG_FILE)
    parser.add_argument("--out", default=MODULE_FILE)
    parser.add_argument("--samples")
    parser.add_argument("--show")
    args = parser.parse_args()

    try:
        with open(args.song, encoding="utf-8") as f:
            tune = song.parse(f.read(), os.path.basename(args.song))
        if args.show:
            show_pattern(tune, args.show)
            return 0
        rendered = [recipe.render() for recipe in tune.instruments]
        module = song.build(tune, rendered)
    except (song.SongError, dsm.FormatError) as e:
        print("build.py: %s" % e, file=sys.stderr)
        return 2

    if args.samples:
        os.makedirs(args.samples, exist_ok=True)
        for slot, (recipe, (data, _)) in enumerate(zip(tune.instruments, rendered), 1):
            path = os.path.join(args.samples, "%02d-%s.wav" % (slot, recipe.name))
            with open(path, "wb") as f:
                f.write(wav_bytes(data, recipe.rate))

    if args.check:
        try:
            with open(args.out, "rb") as f:
                committed = f.read()
        except OSError:
            committed = None
        if committed != module:
            print("build.py: %s differs from what %s makes; run tools/music/build.py"
                  % (os.path.relpath(args.out, ROOT), os.path.relpath(args.song, ROOT)), file=sys.stderr)
            return 1
        return 0

    with open(args.out, "wb") as f:
        f.write(module)
    print("%s: %d bytes, %d instruments, %d orders" % (
        os.path.relpath(args.out, ROOT), len(module), len(tune.instruments), len(tune.order)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
