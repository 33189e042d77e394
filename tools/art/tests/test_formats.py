"""The storage formats and the index file, byte for byte, and the rules
that guard the blank areas the program writes into."""

import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import binfmt
import cp437
import index
import rules
from articles import Article, load
from canvas import Canvas, CYAN, DGREY, RED


class StorageFormats(unittest.TestCase):
    def test_screen_image_header_then_cells(self):
        cv = Canvas(80, 43)
        cv.put(1, 1, "█", CYAN)
        data = binfmt.screen_image(cv)
        self.assertEqual(struct.unpack_from("<HHH", data), (80, 43, 6880))
        self.assertEqual(len(data), 6 + 6880)
        self.assertEqual(data[6:8], bytes([0xDB, 0x03]))

    def test_sauce_record_layout(self):
        cv = Canvas(80, 67)
        data = binfmt.article_image(cv, "20260321", author="moth")
        self.assertEqual(len(data), 67 * 160 + 128)
        rec = data[-128:]
        self.assertEqual(rec[:7], b"SAUCE00")
        self.assertEqual(rec[7:42], b"\0" * 35)                      # title
        self.assertEqual(rec[42:62], b"moth" + b"\0" * 16)           # author
        self.assertEqual(rec[62:82], b"\0" * 20)                     # group
        self.assertEqual(rec[82:90], b"20260321")
        self.assertEqual(struct.unpack_from("<IBBHHHHBB", rec, 90),
                         (67 * 160, 5, 1, 40, 67, 0, 0, 0, 0))
        self.assertEqual(rec[106:], b"\0" * 22)

    def test_sauce_rejects_bad_fields(self):
        for kwargs in ({"date": "2026-3-21"}, {"date": "20260321", "group": "x" * 21}):
            with self.assertRaises(ValueError):
                binfmt.sauce_record(10, **kwargs)

    def test_code_page_round_trip(self):
        text = "░▒▓█▀▄▌▐■►·§∟ ⌂é"
        self.assertEqual(cp437.decode(cp437.encode(text)), text)
        self.assertEqual(cp437.encode("§∟"), b"\x15\x1c")
        with self.assertRaises(ValueError):
            cp437.encode("€")


class IndexFile(unittest.TestCase):
    def entries(self, **override):
        def art(tag, n):
            fields = dict(title=f"{tag} {n}", author="by moth/obelisk", description="about it")
            fields.update(override if (tag, n) == ("arti", 2) else {})
            return Article(tag, n, **fields)
        return {"intro": [art("intro", 1)], "arti": [art("arti", 1), art("arti", 2)]}

    def test_sections_entries_and_line_ends(self):
        data = index.make(self.entries(), {"intro": [43], "arti": [67, 63]})
        lines = data.split(b"\r\n")
        self.assertEqual(lines[-1], b"")
        self.assertEqual(lines[:-1], [
            b"intro", b"\x15\x1c", b"intro 1", b"by moth/obelisk", b"about it", b"43", b"EOS",
            b"arti", b"\x15\x1c", b"arti 1", b"by moth/obelisk", b"about it", b"67",
            b"\x15\x1c", b"arti 2", b"by moth/obelisk", b"about it", b"63", b"EOS", b"EOF"])
        self.assertNotIn(b"\n", data.replace(b"\r\n", b""))

    def test_fields_the_reader_would_cut_or_misread_are_refused(self):
        cases = [{"title": "t" * 31}, {"author": "a" * 31}, {"description": "d" * 79},
                 {"author": "EOS"}, {"title": ""}]
        for override in cases:
            with self.subTest(override=override), self.assertRaises(ValueError):
                index.make(self.entries(**override), {"intro": [43], "arti": [67, 63]})

    def test_entry_count_must_match_the_section(self):
        with self.assertRaises(ValueError):
            index.make(self.entries(), {"intro": [43], "arti": [67]})


class ArticleTexts(unittest.TestCase):
    def test_header_and_body(self):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "packs-3.txt"), "w", encoding="utf-8") as f:
                f.write("title: t\nauthor: a\ndescription: d\n---\n## head\nbody ░\n\n\n")
            art = load("packs", 3, d)
            self.assertEqual((art.title, art.author, art.description), ("t", "a", "d"))
            self.assertEqual(art.body, ["## head", "body ░"])
            with open(os.path.join(d, "packs-4.txt"), "w", encoding="utf-8") as f:
                f.write("title: t\nauthor: a\n---\nbody\n")
            with self.assertRaises(ValueError):
                load("packs", 4, d)


class BlankAreas(unittest.TestCase):
    def test_a_mark_in_a_blank_area_is_refused(self):
        cv = Canvas()
        rules.check_picture("PlainScreen1", cv)
        cv.put(74, 14, "·", DGREY)
        with self.assertRaises(rules.RuleError):
            rules.check_picture("PlainScreen1", cv)

    def test_setup_screen_may_not_use_the_list_colours(self):
        cv = Canvas()
        cv.put(1, 1, "x", RED)
        with self.assertRaises(rules.RuleError):
            rules.check_picture("SetupScreen", cv)

    def test_game_screen_avoids_teletype_controls(self):
        cv = Canvas()
        for r in range(5, 21):
            cv.put(34, r, "▐", DGREY)
            cv.put(55, r, "▌", DGREY)
        rules.check_picture("GameScreen", cv)
        cv.put(1, 1, "♪", DGREY)                     # byte 13: a carriage return to the BIOS
        with self.assertRaises(rules.RuleError):
            rules.check_picture("GameScreen", cv)


if __name__ == "__main__":
    unittest.main()
