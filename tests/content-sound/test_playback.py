"""The tune as another player plays the shipped file (openmpt123), and as
the magazine's own loaders and sound kit play it (obelisk-play, named by
the environment variable OBELISK_PLAY): the two must agree sample by
sample. Exits 77 (skipped) when openmpt123 is not installed."""

import array
import operator
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

RATE = 44100


def wav_samples(path, fmt_layout, check, typecode, what):
    """The interleaved samples of a WAV file whose fmt chunk (unpacked with
    `fmt_layout`) passes `check`, as an array of `typecode`."""
    with open(path, "rb") as f:
        blob = f.read()
    pos = 12
    fmt = None
    while pos + 8 <= len(blob):
        tag, size = blob[pos:pos + 4], struct.unpack_from("<I", blob, pos + 4)[0]
        if tag == b"fmt ":
            fmt = struct.unpack_from(fmt_layout, blob, pos + 8)
        if tag == b"data":
            assert fmt and check(fmt), what
            samples = array.array(typecode)
            samples.frombytes(blob[pos + 8:pos + 8 + size - size % samples.itemsize])
            if sys.byteorder != "little":
                samples.byteswap()
            return fmt[1], samples
        pos += 8 + size + (size & 1)
    raise AssertionError("no data chunk")


def float_samples(path):
    """The interleaved samples of a 32-bit float WAV file."""
    return wav_samples(path, "<HHI", lambda fmt: fmt[0] == 3, "f",
                       "openmpt123 was expected to write float samples")


def pcm16_samples(path):
    """The interleaved samples of a 16-bit PCM WAV file."""
    return wav_samples(path, "<HHIIHH", lambda fmt: fmt[0] == 1 and fmt[5] == 16, "h",
                       "16-bit PCM was expected")


class Playback(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        cls.image = os.path.join(cls.dir, "obk-01.dsm")
        # openmpt123 writes its rendering beside the file: a copy keeps it
        # out of the source tree.
        shutil.copyfile(os.path.join(ROOT, "issue", "OBK-01.DSM"), cls.image)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def duration_s(self):
        info = subprocess.run(["openmpt123", "--info", self.image], capture_output=True, text=True)
        match = re.search(r"Duration\.*: (\d+):(\d+\.\d+)", info.stdout + info.stderr)
        self.assertIsNotNone(match, info.stdout + info.stderr)
        return int(match[1]) * 60 + float(match[2])

    def test_plays_two_minutes_or_more(self):
        self.assertGreaterEqual(self.duration_s(), 120.0)

    def test_whole_render_is_loud_enough_and_never_clips(self):
        subprocess.run(["openmpt123", "--render", "--force", "--quiet", "--samplerate", str(RATE),
                        self.image], check=True, capture_output=True)
        channels, samples = float_samples(self.image + ".wav")
        seconds = len(samples) / channels / RATE
        self.assertGreaterEqual(seconds, 120.0)
        peak = max(max(samples), -min(samples))
        self.assertLess(peak, 1.0, "the mix clips")
        self.assertGreater(peak, 0.35, "the mix is far too quiet")
        # Sound in every ten-second stretch: nothing drops out on the way.
        stretch = 10 * RATE * channels
        for start in range(0, len(samples) - stretch, stretch):
            part = samples[start:start + stretch]
            self.assertGreater(max(max(part), -min(part)), 0.1, "silence at %d s" % (start // (RATE * channels)))

    @unittest.skipUnless(os.environ.get("OBELISK_PLAY"), "OBELISK_PLAY names no obelisk-play")
    def test_other_player_renders_what_the_kit_renders(self):
        # The kit mixes music on a Sound Blaster 16 without interpolation:
        # openmpt123 with one filter tap. Its float samples scaled to the
        # kit's level must meet the kit's 16-bit ones to within one step.
        subprocess.run(["openmpt123", "--render", "--force", "--quiet", "--samplerate", str(RATE),
                        "--filter", "1", "--output-type", "wav", self.image],
                       check=True, capture_output=True)
        channels, other = float_samples(self.image + ".wav")
        kit_wav = os.path.join(self.dir, "kit.wav")
        subprocess.run([os.environ["OBELISK_PLAY"], self.image, "--card", "4", "--rate", str(RATE),
                        "--out", kit_wav], check=True, capture_output=True)
        kit_channels, kit = pcm16_samples(kit_wav)
        self.assertEqual(channels, kit_channels)
        # One pass of the song: openmpt123 goes on with the notes' tails,
        # the kit's last poll with the song's start again.
        count = int(self.duration_s() * RATE) * channels
        self.assertGreaterEqual(count / channels / RATE, 120.0)
        self.assertGreaterEqual(min(len(other), len(kit)), count)
        other, kit = other[:count], kit[:count]
        gain = sum(map(operator.mul, kit, other)) / sum(map(operator.mul, other, other))
        worst = max(map(lambda k, o: abs(k - gain * o), kit, other))
        at = next(i for i in range(count) if abs(kit[i] - gain * other[i]) == worst)
        self.assertLessEqual(worst, 1.0, "%.2f steps apart at %.3f s (gain %.1f)"
                             % (worst, at / channels / RATE, gain))


if __name__ == "__main__":
    if shutil.which("openmpt123") is None:
        print("openmpt123 is not installed: skipped")
        sys.exit(77)
    unittest.main()
