"""The two storage formats of the magazine's pictures and the SAUCE record.

ScreenImage: a 6-byte header (width, height, byte size of the cells, each
unsigned 16-bit little-endian), then the cells. GameScreen is stored as bare
cells. ArticleImage: N lines of 160 bytes, then a 128-byte SAUCE record
(version 00) describing them as BinaryText, 80 columns wide.
"""

import struct

SAUCE_SIZE = 128


def screen_image(cv):
    cells = cv.cells()
    return struct.pack("<HHH", cv.width, cv.height, len(cells)) + cells


def bare_cells(cv):
    return cv.cells()


def _field(text, size):
    raw = text.encode("ascii")
    if len(raw) > size:
        raise ValueError(f"SAUCE field too long: {text!r} (max {size})")
    return raw + b"\0" * (size - len(raw))


def sauce_record(lines, date, title="", author="", group=""):
    """The 128-byte record for an ArticleImage of `lines` lines.

    date is "CCYYMMDD". Text fields the magazine leaves empty are zero bytes,
    not blanks.
    """
    if len(date) != 8 or not date.isdigit():
        raise ValueError(f"SAUCE date must be CCYYMMDD: {date!r}")
    rec = (b"SAUCE" + b"00"
           + _field(title, 35) + _field(author, 20) + _field(group, 20)
           + date.encode("ascii")
           + struct.pack("<IBBHHHHBB", lines * 160, 5, 1, 40, lines, 0, 0, 0, 0)
           + b"\0" * 22)
    assert len(rec) == SAUCE_SIZE
    return rec


def article_image(cv, date, title="", author="", group=""):
    if cv.width != 80:
        raise ValueError("an article line is 80 cells")
    return cv.cells() + sauce_record(cv.height, date, title, author, group)


def parse_sauce(rec):
    """The fields of a SAUCE record, for checks and tests."""
    if len(rec) != SAUCE_SIZE or rec[:5] != b"SAUCE":
        raise ValueError("not a SAUCE record")
    size, dtype, ftype, t1, t2, t3, t4, comments, flags = struct.unpack_from("<IBBHHHHBB", rec, 90)
    strip = lambda b: b.rstrip(b"\0").decode("ascii")
    return {
        "version": rec[5:7].decode("ascii"), "title": strip(rec[7:42]),
        "author": strip(rec[42:62]), "group": strip(rec[62:82]),
        "date": rec[82:90].decode("ascii"), "filesize": size, "datatype": dtype,
        "filetype": ftype, "tinfo1": t1, "tinfo2": t2, "tinfo3": t3, "tinfo4": t4,
        "comments": comments, "tflags": flags, "tinfos": rec[106:128],
    }
