#!/usr/bin/env python3
"""Writes the corpus of module and WAV files the loaders are tested on, and
the starting points for the issue index and script fuzz targets.

Each module and WAV file's name starts with what loading it must give:
"ok", or "codeN" for a failure with that LoadErrorCode. The ordinary tests
replay every one of them (tests/sound/test_corpus.cpp) and the fuzz targets
start from them. An index input is three bytes (the section list's limit,
the entry number, which tag: 0 intro, 1 arti, 2 news, 3 EOS, 4 EOF, 5 the
empty line) and then the file.

    python3 fuzz/corpus/make_corpus.py   # rewrites module/ sample/ index/ script/
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent


def le16(v):
    return struct.pack("<H", v & 0xFFFF)


def le32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def chunk(cid, data, size=None):
    return cid + le32(len(data) if size is None else size) + data


def riff(form, chunks, size=None, rid=b"RIFF"):
    return rid + le32(4 + len(chunks) if size is None else size) + form + chunks


# --- Modules -------------------------------------------------------------------


def song(tracks=4, orders=(0,)):
    data = bytearray(192)
    data[0:11] = b"corpus song"
    data[36:38] = le16(len(orders))
    data[42:44] = le16(tracks)
    data[45], data[46], data[47] = 0x40, 6, 125
    data[48:64] = bytes([0x40]) * 16
    data[64:192] = bytes(orders) + bytes([0xFF]) * (128 - len(orders))
    return bytes(data)


def instrument(length, data=None, flags=0, volume=64, loop=(0, 0)):
    head = bytearray(64)
    head[0:4] = b"inst"
    head[13:15] = le16(flags)
    head[15] = volume
    head[16:20] = le32(length)
    head[20:24] = le32(loop[0])
    head[24:28] = le32(loop[1])
    head[32:34] = le16(8363)
    if data is None:
        data = bytes((i * 37) & 0xFF for i in range(length))
    return bytes(head) + data


def pattern(rows=None, size=None):
    if rows is None:
        rows = bytes(64)
    return le16(len(rows) + 2 if size is None else size) + rows


def busy_rows():
    rows = b""
    for r in range(64):
        # note + instrument + volume + effect on track 0, a note alone on 3
        rows += bytes([0xF0, 30 + r % 24, 1 + r % 2, 48, 0x0A, 0x10])
        rows += bytes([0x83, 40]) + b"\0"
    return rows


SONG = chunk(b"SONG", song())
INST = chunk(b"INST", instrument(200))
PATT = chunk(b"PATT", pattern())
GOOD = riff(b"DSMF", SONG + INST + INST + chunk(b"PATT", pattern(busy_rows())) + PATT)

MODULES = {
    "ok-minimal": riff(b"DSMF", SONG + INST + PATT),
    "ok-two-patterns-busy-rows": GOOD,
    "ok-unknown-chunk-between-instruments": riff(
        b"DSMF", SONG + INST + chunk(b"JUNK", b"7 bytes") + INST + chunk(b"INST", instrument(10)) + PATT),
    "ok-riff-size-4": riff(b"DSMF", SONG + INST, size=4),
    "ok-zero-length-instrument": riff(b"DSMF", SONG + chunk(b"INST", instrument(0)) + PATT),
    "ok-looped-signed-delta": riff(
        b"DSMF", SONG + chunk(b"INST", instrument(300, flags=7, loop=(100, 300))) + PATT),
    "ok-no-song": riff(b"DSMF", INST + PATT),
    "ok-100-instruments": riff(b"DSMF", SONG + chunk(b"INST", instrument(4)) * 100 + PATT),
    "ok-128-patterns": riff(b"DSMF", SONG + PATT * 128),
    "code4-riff-lower-case": riff(b"DSMF", SONG, rid=b"RIFf"),
    "code4-form-lower-case": riff(b"DSMf", SONG),
    "code4-song-193-bytes": riff(b"DSMF", chunk(b"SONG", song() + b"!")),
    "code4-song-size-4gib": riff(b"DSMF", chunk(b"SONG", song(), size=0xFFFFFFFF)),
    "code4-101-instruments": riff(b"DSMF", SONG + chunk(b"INST", instrument(1)) * 101),
    "code4-129-patterns": riff(b"DSMF", SONG + PATT * 129),
    "code4-pattern-size-0": riff(b"DSMF", SONG + INST + chunk(b"PATT", le16(0))),
    "code4-pattern-size-1": riff(b"DSMF", SONG + INST + chunk(b"PATT", le16(1) + b"\0")),
    "code5-empty": b"",
    "code5-eleven-bytes": GOOD[:11],
    "code5-ends-in-chunk-header": GOOD[:12 + 200 + 3],
    "code5-ends-in-song": GOOD[:12 + 8 + 150],
    "code5-ends-in-sample-header": GOOD[:12 + 200 + 8 + 40],
    "code5-ends-in-sample-data": GOOD[:12 + 200 + 8 + 64 + 10],
    "code5-ends-in-pattern": GOOD[:-20],
    "code5-riff-size-4gib": riff(b"DSMF", SONG + INST, size=0xFFFFFFFF),
    "code5-riff-size-below-4": riff(b"DSMF", SONG, size=1),
    "code5-riff-size-odd": riff(b"DSMF", SONG + INST + PATT, size=4 + 200 + 272 + 1),
    "code5-unknown-chunk-4gib": riff(b"DSMF", SONG + chunk(b"JUNK", b"", size=0xFFFFFFF0)),
    "code5-unknown-chunk-back-onto-itself": riff(b"DSMF", SONG + chunk(b"JUNK", b"", size=0xFFFFFFF8)),
    "code5-unknown-chunk-2gib": riff(b"DSMF", SONG + chunk(b"JUNK", b"", size=0x80000000)),
    "code5-instrument-chunk-too-long": riff(b"DSMF", chunk(b"INST", instrument(10), size=90) + PATT),
    "code5-sample-length-4gib": riff(b"DSMF", SONG + chunk(b"INST", instrument(0xFFFFFFFF, b"abc"))),
    "code5-sample-over-64kib": riff(b"DSMF", SONG + chunk(b"INST", instrument(70000, b"x" * 100))),
    "code5-pattern-size-64kib": riff(b"DSMF", SONG + chunk(b"PATT", le16(0xFFFF) + bytes(100))),
    "code1-sample-length-multiple-of-64kib": riff(b"DSMF", SONG + chunk(b"INST", instrument(0xFFFF0000, b"abc"))),
}

# --- WAV files -------------------------------------------------------------------


def wave(rate=11025, channels=1, bits=8, tag=1, samples=400, declared=None, fmt_size=16,
         ids=(b"RIFF", b"WAVE", b"fmt ", b"data"), extra=b"", trailing=b""):
    data = bytes(128 + ((i * 13) % 64) - 32 for i in range(samples))
    fmt = le16(tag) + le16(channels) + le32(rate) + le32(rate * channels * bits // 8)
    fmt += le16(channels * bits // 8) + le16(bits) + bytes(fmt_size - 16)
    body = ids[1] + ids[2] + le32(fmt_size) + fmt + extra
    body += ids[3] + le32(len(data) if declared is None else declared) + data + trailing
    return ids[0] + le32(len(body)) + body


SAMPLES = {
    "ok-8000": wave(rate=8000),
    "ok-11025": wave(),
    "ok-22050": wave(rate=22050),
    "ok-44100": wave(rate=44100),
    "ok-rate-55": wave(rate=55),
    "ok-trailing-chunk": wave(trailing=chunk(b"LIST", b"INFOISFT\x04\0\0\0obk\0")),
    "ok-one-sample": wave(samples=1),
    "code4-stereo": wave(channels=2),
    "code4-16-bit": wave(bits=16),
    "code4-adpcm": wave(tag=2),
    "code4-rate-0": wave(rate=0),
    "code4-rate-54": wave(rate=54),
    "code4-rate-4gib": wave(rate=0xFFFFFFFF),
    "code4-format-chunk-18-bytes": wave(fmt_size=18),
    "code4-chunk-before-data": wave(extra=chunk(b"fact", le32(400))),
    "code4-riff-lower-case": wave(ids=(b"riff", b"WAVE", b"fmt ", b"data")),
    "code4-wave-lower-case": wave(ids=(b"RIFF", b"wave", b"fmt ", b"data")),
    "code4-data-upper-case": wave(ids=(b"RIFF", b"WAVE", b"fmt ", b"DATA")),
    "code5-empty": b"",
    "code5-43-bytes": wave()[:43],
    "code5-data-beyond-the-end": wave(declared=401),
    "code5-data-size-4gib": wave(declared=0xFFFFFFFF),
    "code5-data-over-64kib": wave(declared=0x10001),
    "code1-no-data": wave(samples=0),
    "code1-data-size-64kib": wave(declared=0x10000),
}


# --- The issue index and scripts ----------------------------------------------


def entry(title, author, description, lines):
    return b"\x15\x1c\r\n" + b"\r\n".join([title, author, description, lines]) + b"\r\n"


INDEX_FILE = (b"intro\r\n" + entry(b"editorial", b"by lumen", b"why a magazine", b"43")
              + entry(b"greetings", b"by obelisk", b"hails", b"19") + b"EOS\r\narti\r\n"
              + entry(b"the four shades", b"by moth", b"shading with blocks", b"$43")
              + b"EOS\r\nEOF\r\n")
INDEX = {
    "intro-all": bytes([20, 1, 0]) + INDEX_FILE,
    "arti-first": bytes([1, 1, 1]) + INDEX_FILE,
    "count-into-next-section": bytes([0, 3, 0]) + INDEX_FILE,
    "line-feeds-alone": bytes([20, 1, 0]) + INDEX_FILE.replace(b"\r\n", b"\n"),
    "ctrl-z-mid-entry": bytes([20, 2, 0]) + INDEX_FILE[:60] + b"\x1a" + INDEX_FILE[60:],
    "length-no-number": bytes([20, 1, 1]) + INDEX_FILE.replace(b"$43", b"4x3"),
    "long-lines": bytes([20, 1, 0]) + b"intro\r" + entry(b"t" * 300, b"a" * 40, b"d" * 90, b" \r\n\r\n -7"),
    "empty": bytes([20, 1, 0]),
}

SCRIPTS = {
    "walk": b"# a walk\nidle\nsnap shots/menu\nkey Down\nkey Enter\nidle\n"
            b"expect 3 4 \"the \\\"four\\\\ shades\"  # comment\nwait 250ms\nwait 1.5s\n"
            b"type hello # typed\nkey #\nkey PgDn\nctrl-break\n",
    "bad-line": b"idle\nwait forever\n",
    "crlf": b"idle\r\nkey Esc\r\n",
}


def main():
    for folder, files, suffix in (("module", MODULES, ".dsm"), ("sample", SAMPLES, ".wav"),
                                  ("index", INDEX, ".bin"), ("script", SCRIPTS, ".txt")):
        out = HERE / folder
        out.mkdir(exist_ok=True)
        for old in out.iterdir():
            old.unlink()
        for name, data in files.items():
            (out / (name + suffix)).write_bytes(data)


if __name__ == "__main__":
    main()
