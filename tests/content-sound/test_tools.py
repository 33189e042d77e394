"""The music and effect tools: the song notation, instrument loops, and the
module writer's limits."""

import math
import os
import struct
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "music"))

import dsm     # noqa: E402
import song    # noqa: E402
import synth   # noqa: E402
from recipe import Recipe, note_freq  # noqa: E402

HEADER = """
speed 6
tempo 125
tracks a b
instrument 01 low
  rate 8000
  root A-3
  length 0.01
  layer sine
instrument 02 plain
  rate 8000
  length 0.01
  layer noise
"""


def tune(body):
    return song.parse(HEADER + body, "fixture")


def recipe(lines):
    r = Recipe("fixture")
    for line in lines:
        words = line.split()
        r.parse_setting(words[0], words[1:])
    return r


class Notation(unittest.TestCase):
    def test_rows_become_events(self):
        t = tune("""
phrase riff
  A-3 01 40 ...
  ... .. .. 422
  ... 01 20 ...
  C-4 02 .. C10
pattern p
  a riff riff+3 _8*7
  b _56 riff-12 _4
order p p
""")
        rows = song.pattern_events(t, "p")
        # Instrument 1 sounds its sample unchanged on its root A-3: note 49.
        self.assertEqual(rows[0], [(0, 49, 1, 40, None)])
        self.assertEqual(rows[1], [(0, None, None, None, (4, 0x22))])
        self.assertEqual(rows[2], [(0, None, 1, 20, None)])
        # Instrument 2 has the default root C-4.
        self.assertEqual(rows[3], [(0, 49, 2, None, (0xC, 0x10))])
        self.assertEqual(rows[4][0][1], 52, "riff+3 raises every note by 3")
        self.assertEqual(rows[56], [(1, 37, 1, 40, None)], "riff-12 an octave down, on track b")
        self.assertEqual([r for r in rows[8:56] if r], [])
        self.assertEqual(t.order, ["p", "p"])

    def test_mistakes_are_reported_with_their_line(self):
        cases = [
            ("phrase x\n  C-4 .. .. ...\n", "fixture:15", "needs its instrument"),
            ("phrase x\n  C-4 01 65 ...\n", "fixture:15", "outside 00..64"),
            ("phrase x\n  C-4 01 .. G00\n", "fixture:15", "three hex digits"),
            ("phrase x\n  H-4 01 .. ...\n", "fixture:15", "bad note name"),
            ("tune 3\n", "fixture:14", "unknown keyword"),
            ("instrument 05 far\n", "fixture:14", "in order"),
            ("instrument 03 x\n  layer sine wobble=3\n", "fixture:15", "unknown layer setting"),
            ("pattern p\n  c _64\n", "fixture:15", "unknown track"),
        ]
        for text, where, message in cases:
            with self.subTest(text=text):
                with self.assertRaises(song.SongError) as caught:
                    tune(text)
                self.assertIn(where, str(caught.exception))
                self.assertIn(message, str(caught.exception))

    def test_module_level_mistakes(self):
        cases = [
            ("pattern p\n  a _60\norder p\n", "60 rows, not 64"),
            ("phrase x\n  A-3 01 .. ...\npattern p\n  a x-60 _63\norder p\n", "out of the instrument's range"),
            ("pattern p\n  a _64\norder p q\n", "unknown pattern"),
            ("phrase x\n  ... 07 .. ...\npattern p\n  a x _63\norder p\n", "no instrument 07"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                t = tune(text)
                with self.assertRaises(song.SongError) as caught:
                    song.build(t, [r.render() for r in t.instruments])
                self.assertIn(message, str(caught.exception))


class Loops(unittest.TestCase):
    """A looped sample must run from its loop end straight into its loop
    start, and still sound the note it claims."""

    RECIPES = {
        "low bass": ["rate 11025", "root A-1", "hold 0.25", "loop 0.5",
                     "layer saw cutoff=1600>420:0.18 q=1.8 env=0.003:0.2:0.6",
                     "layer square semi=-12 cutoff=300 env=0.003:0.2:0.6"],
        "detuned chord": ["rate 11025", "root A-3", "hold 0.9", "loop 1.0",
                          "layer saw chord=0,3,7,10 voices=3 detune=16 cutoff=500>1700:0.7 env=0.3:0.5:0.8"],
        "vibrato and noise": ["rate 16000", "root E-5", "hold 0.2", "loop 0.4",
                              "layer pulse width=0.3 vib=5.5:20 env=0.01:0.1:0.7",
                              "layer noise filter=bp cutoff=3000 env=0.01:0.1:0.3"],
        "fm": ["rate 16000", "root C-4", "hold 0.5", "loop 0.5",
               "layer fm ratio=2 index=3>1:0.3 env=0.01:0.3:0.5"],
    }

    def test_loop_end_meets_loop_start(self):
        for name, lines in self.RECIPES.items():
            with self.subTest(recipe=name):
                r = recipe(lines)
                total, start, length = r.frames()
                # Render one loop more than stored: the extra loop must repeat
                # the stored one sample for sample.
                r.frames = lambda: (total + length, start, length)
                data, loop = r.render()
                self.assertEqual(loop, (start, start + length))
                self.assertEqual(data[start:start + length], data[start + length:])

    def test_loop_keeps_the_note_in_tune(self):
        for name, lines in self.RECIPES.items():
            with self.subTest(recipe=name):
                r = recipe(lines)
                _, _, length = r.frames()
                f = note_freq(r.root)
                cents = 1200 * math.log2(synth.snap(f, r.rate, length) / f)
                self.assertLess(abs(cents), 1.0)

    def test_a_sweep_still_moving_at_the_loop_is_refused(self):
        r = recipe(["hold 0.1", "loop 0.5", "layer saw cutoff=400>2000:0.5"])
        with self.assertRaisesRegex(Exception, "lengthen hold"):
            r.render()


class ModuleFile(unittest.TestCase):
    def test_limits(self):
        with self.assertRaises(dsm.FormatError):
            dsm.sample_record("big", [0] * 65536, 8000, 64, None)
        # Full events on every track of every row, many times over, pass the
        # 16-bit block length.
        crowded = [[(t % 16, 49, 1, 64, (0, 0)) for t in range(200)] for _ in range(64)]
        with self.assertRaises(dsm.FormatError):
            dsm.pattern_block(crowded)
        with self.assertRaises(dsm.FormatError):
            dsm.song_header("", [], 4, 1, 1, 48, 6, 125, [])

    def test_records_read_as_one_rate(self):
        t = tune("phrase x\n  A-3 01 .. ...\npattern p\n  a x _63\norder p\n")
        blob = song.build(t, [r.render() for r in t.instruments])
        inst = [i for i in range(len(blob) - 4) if blob[i:i + 4] == b"INST"]
        self.assertTrue(inst)
        for p in inst:
            # Each record starts 8 bytes into its chunk.
            rate = struct.unpack_from("<I", blob, p + 8 + 32)[0]
            self.assertEqual(rate, 8000, "module players read one 32-bit rate there")


if __name__ == "__main__":
    unittest.main()
