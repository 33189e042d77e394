"""The tune as libopenmpt plays it: the sound kit hands libopenmpt the module
with the sample periods cleared, so openmpt123 gets that same image here.
Exits 77 (skipped) when openmpt123 is not installed."""

import array
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "music"))

import dsm  # noqa: E402

RATE = 44100


def float_samples(path):
    """The interleaved samples of a 32-bit float WAV file."""
    with open(path, "rb") as f:
        blob = f.read()
    pos = 12
    fmt = None
    while pos + 8 <= len(blob):
        tag, size = blob[pos:pos + 4], struct.unpack_from("<I", blob, pos + 4)[0]
        if tag == b"fmt ":
            fmt = struct.unpack_from("<HHI", blob, pos + 8)
        if tag == b"data":
            assert fmt and fmt[0] == 3, "openmpt123 was expected to write float samples"
            samples = array.array("f")
            samples.frombytes(blob[pos + 8:pos + 8 + size])
            if sys.byteorder != "little":
                samples.byteswap()
            return fmt[1], samples
        pos += 8 + size + (size & 1)
    raise AssertionError("no data chunk")


class Playback(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        cls.image = os.path.join(cls.dir, "obk-01.dsm")
        with open(os.path.join(ROOT, "issue", "OBK-01.DSM"), "rb") as f:
            blob = f.read()
        with open(cls.image, "wb") as f:
            f.write(dsm.playback_image(blob))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def test_plays_two_minutes_or_more(self):
        info = subprocess.run(["openmpt123", "--info", self.image], capture_output=True, text=True)
        match = re.search(r"Duration\.*: (\d+):(\d+\.\d+)", info.stdout + info.stderr)
        self.assertIsNotNone(match, info.stdout + info.stderr)
        self.assertGreaterEqual(int(match[1]) * 60 + float(match[2]), 120.0)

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


if __name__ == "__main__":
    if shutil.which("openmpt123") is None:
        print("openmpt123 is not installed: skipped")
        sys.exit(77)
    unittest.main()
