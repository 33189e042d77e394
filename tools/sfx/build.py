#!/usr/bin/env python3
"""Makes issue/WOOSH.WAV and issue/Crash.WAV from tools/sfx/effects.txt.

    build.py           synthesize both effects, write them
    build.py --check   exit 1 unless the committed files are what the
                       recipes make now

The files are what the magazine's WAV loader accepts: the canonical 44-byte
header (the "data" chunk at offset 36), 8-bit unsigned mono PCM.
"""

import argparse
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "music"))

from recipe import Recipe, RecipeError  # noqa: E402

EFFECTS_FILE = os.path.join(HERE, "effects.txt")
ISSUE_DIR = os.path.join(ROOT, "issue")
MAX_DATA = 65535           # the loader sizes sample blocks with 16 bits


def parse(text, name):
    """[(file name, recipe, header rate)] in the order written."""
    sounds = []
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].rstrip()
        if not line.strip():
            continue
        words = line.split()
        where = "%s:%d" % (name, number)
        try:
            if raw[0] not in " \t":
                if words[0] != "sound" or len(words) != 2:
                    raise RecipeError("expected: sound FILE.WAV")
                sounds.append([words[1], Recipe(words[1]), None])
            elif not sounds:
                raise RecipeError("setting outside a sound")
            elif words[0] == "file_rate":
                sounds[-1][2] = int(words[1])
            else:
                sounds[-1][1].parse_setting(words[0], words[1:])
        except (RecipeError, IndexError, ValueError) as e:
            raise RecipeError("%s: %s" % (where, e)) from None
    return [(f, r, rate or r.rate) for f, r, rate in sounds]


def wav_bytes(data, rate):
    """Canonical 44-byte header; signed samples stored unsigned (128 = 0)."""
    if len(data) % 2:
        # An even data size needs no RIFF pad byte after the samples.
        data = data + [0]
    if not 0 < len(data) <= MAX_DATA:
        raise RecipeError("%d samples: 1..65535 fit the loader" % len(data))
    pcm = bytes((v + 128) & 0xFF for v in data)
    return (b"RIFF" + struct.pack("<I", 36 + len(pcm)) + b"WAVE"
            + b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate, 1, 8)
            + b"data" + struct.pack("<I", len(pcm)) + pcm)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--out-dir", default=ISSUE_DIR)
    args = parser.parse_args()

    try:
        with open(EFFECTS_FILE, encoding="utf-8") as f:
            sounds = parse(f.read(), os.path.basename(EFFECTS_FILE))
        made = [(name, wav_bytes(recipe.render()[0], rate)) for name, recipe, rate in sounds]
    except RecipeError as e:
        print("build.py: %s" % e, file=sys.stderr)
        return 2

    status = 0
    for name, blob in made:
        path = os.path.join(args.out_dir, name)
        if args.check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == blob
            except OSError:
                same = False
            if not same:
                print("build.py: %s differs from what tools/sfx/effects.txt makes; "
                      "run tools/sfx/build.py" % os.path.relpath(path, ROOT), file=sys.stderr)
                status = 1
            continue
        with open(path, "wb") as f:
            f.write(blob)
        print("%s: %d bytes" % (os.path.relpath(path, ROOT), len(blob)))
    return status


if __name__ == "__main__":
    sys.exit(main())
