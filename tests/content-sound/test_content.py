"""The committed music module and sound effects, read the way the
magazine's loaders read them (independently of the tools that wrote them)."""

import os
import struct
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ISSUE = os.path.join(ROOT, "issue")
TRACKS = 4
CAPTION_PERIOD = 604          # the period every typed caption plays the woosh at
PERIOD_CLOCK = 3579364


def read(name):
    with open(os.path.join(ISSUE, name), "rb") as f:
        return f.read()


def chunks(blob):
    """(id, data) of every chunk after the 12-byte RIFF header; fails the
    way the loader would if a declared size runs past the file."""
    pos, out = 12, []
    while pos < len(blob):
        assert pos + 8 <= len(blob), "chunk header cut short at %d" % pos
        tag, size = blob[pos:pos + 4], struct.unpack_from("<I", blob, pos + 4)[0]
        data = blob[pos + 8:pos + 8 + size]
        assert len(data) == size, "%r chunk at %d runs past the end" % (tag, pos)
        out.append((tag, data))
        pos += 8 + size
    return out


def rows_of(block):
    """Decode a pattern block into 64 lists of events (flag, bytes...)."""
    rows, events, pos = [], [], 2
    while pos < len(block):
        flag = block[pos]
        pos += 1
        if not flag:
            rows.append(events)
            events = []
            continue
        width = sum(1 for bit in (0x80, 0x40, 0x20) if flag & bit) + (2 if flag & 0x10 else 0)
        fields = block[pos:pos + width]
        assert len(fields) == width, "event runs past its pattern"
        pos += width
        note = instrument = volume = None
        i = 0
        if flag & 0x80:
            note, i = fields[i], i + 1
        if flag & 0x40:
            instrument, i = fields[i], i + 1
        if flag & 0x20:
            volume, i = fields[i], i + 1
        events.append((flag & 0x0F, note, instrument, volume))
    assert not events, "bytes after the last row's end"
    return rows


class Module(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.blob = read("OBK-01.DSM")
        cls.chunks = chunks(cls.blob)
        cls.song = [d for t, d in cls.chunks if t == b"SONG"]
        cls.insts = [d for t, d in cls.chunks if t == b"INST"]
        cls.patts = [d for t, d in cls.chunks if t == b"PATT"]

    def test_container(self):
        self.assertEqual(self.blob[0:4], b"RIFF")
        self.assertEqual(self.blob[8:12], b"DSMF")
        # The loader counts the RIFF size down chunk by chunk to exactly 0.
        self.assertEqual(struct.unpack_from("<I", self.blob, 4)[0], len(self.blob) - 8)
        self.assertLess(len(self.blob), 300 * 1024)
        self.assertEqual({t for t, _ in self.chunks}, {b"SONG", b"INST", b"PATT"})

    def test_song_header(self):
        self.assertEqual(len(self.song), 1)
        header = self.song[0]
        self.assertEqual(len(header), 192)
        length, tracks = struct.unpack_from("<H", header, 36)[0], struct.unpack_from("<H", header, 42)[0]
        self.assertTrue(1 <= length <= 128)
        self.assertEqual(tracks, TRACKS)
        self.assertEqual(header[34:36], b"\0\0", "libopenmpt reads these as the restart position")
        self.assertGreater(header[45], 0, "amplification")
        self.assertGreater(header[46], 0, "speed")
        self.assertGreaterEqual(header[47], 32, "tempo")
        for order in header[64:64 + length]:
            self.assertLess(order, len(self.patts), "order names a missing pattern")

    def test_instruments(self):
        self.assertTrue(1 <= len(self.insts) <= 100)
        for number, data in enumerate(self.insts, 1):
            with self.subTest(instrument=number):
                flags, volume, length, loop_start, loop_end = struct.unpack_from("<HBIII", data, 13)
                rate, period = struct.unpack_from("<HH", data, 32)
                self.assertEqual(len(data), 64 + length)
                self.assertTrue(0 < length < 65536)
                self.assertEqual(flags & ~0x03, 0, "only the loop and signed-data flags")
                self.assertTrue(flags & 0x02, "data stored signed")
                self.assertLessEqual(volume, 64)
                self.assertTrue(rate >= 4000)
                # Module players read bytes 32-35 as one 32-bit rate.
                self.assertEqual(period, 0, "the period word would become part of the rate")
                if flags & 0x01:
                    self.assertTrue(0 <= loop_start < loop_end <= length)

    def test_patterns_and_what_they_play(self):
        self.assertTrue(1 <= len(self.patts) <= 128)
        header = self.song[0]
        played = header[64:64 + struct.unpack_from("<H", header, 36)[0]]
        notes_per_track = [0] * TRACKS
        used = set()
        for number, block in enumerate(self.patts):
            with self.subTest(pattern=number):
                self.assertEqual(struct.unpack_from("<H", block, 0)[0], len(block))
                self.assertLess(len(block), 65536)
                rows = rows_of(block)
                self.assertEqual(len(rows), 64)
                for events in rows:
                    for track, note, instrument, volume in events:
                        self.assertLess(track, TRACKS)
                        if note is not None:
                            self.assertTrue(1 <= note <= 108)
                            if number in played:
                                notes_per_track[track] += 1
                        if instrument is not None:
                            self.assertTrue(1 <= instrument <= len(self.insts))
                            used.add(instrument)
                        if volume is not None:
                            self.assertLessEqual(volume, 64)
        # The show's level meters watch voices 0-3: every track must play.
        for track, count in enumerate(notes_per_track):
            self.assertGreater(count, 50, "track %d is nearly silent" % track)
        self.assertEqual(used, set(range(1, len(self.insts) + 1)), "an instrument is never played")

    def test_loop_lasts_two_minutes(self):
        header = self.song[0]
        length = struct.unpack_from("<H", header, 36)[0]
        row_s = header[46] * 2.5 / header[47]
        self.assertGreaterEqual(length * 64 * row_s, 120.0)


class Effects(unittest.TestCase):
    def header(self, name):
        blob = read(name)
        fields = struct.unpack_from("<4sI4s4sIHHIIHH4sI", blob, 0)
        return blob, fields

    def test_canonical_8bit_mono_pcm(self):
        for name in ("WOOSH.WAV", "Crash.WAV"):
            with self.subTest(name=name):
                blob, (riff, riff_size, wave, fmt, fmt_size, tag, channels, rate,
                       byte_rate, align, bits, data, data_size) = self.header(name)
                self.assertEqual((riff, wave, fmt, data), (b"RIFF", b"WAVE", b"fmt ", b"data"))
                self.assertEqual((fmt_size, tag, channels, bits), (16, 1, 1, 8))
                self.assertEqual((byte_rate, align), (rate, 1))
                self.assertEqual(riff_size, len(blob) - 8)
                self.assertEqual(data_size, len(blob) - 44)
                self.assertTrue(0 < data_size < 65536)
                self.assertTrue(8000 <= rate <= 44100)

    def test_lengths_as_heard(self):
        blob, fields = self.header("WOOSH.WAV")
        heard_s = fields[12] / (PERIOD_CLOCK / CAPTION_PERIOD)
        self.assertTrue(0.3 <= heard_s <= 0.8, "woosh lasts %.2f s under a caption" % heard_s)
        blob, fields = self.header("Crash.WAV")
        self.assertGreaterEqual(fields[12] / fields[7], 2.5, "the crash needs its long tail")

    def test_sound_uses_the_range_without_clipping_runs(self):
        for name in ("WOOSH.WAV", "Crash.WAV"):
            with self.subTest(name=name):
                pcm = read(name)[44:]
                self.assertGreater(max(pcm) - min(pcm), 200, "too quiet for 8 bits")
                # A run of samples stuck at an extreme is audible clipping.
                run = longest = 0
                for v in pcm:
                    run = run + 1 if v in (0, 255) else 0
                    longest = max(longest, run)
                self.assertLess(longest, 3)


if __name__ == "__main__":
    unittest.main()
