"""Render cells to a PNG as a VGA shows them: 9×16 cells with the glyphs of
GNU Unifont, the ninth dot repeating the eighth for the line-drawing
characters C0h-DFh, the standard text palette. For reviewing art only.

    python3 preview.py FILE.bin [OUT.png]   # a .bin as the build writes it
"""

import struct
import sys
import zlib

from cp437 import TO_UNICODE

UNIFONT = "/usr/share/unifont/unifont.hex"

VGA = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
       (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
       (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]

_glyphs = None


def glyphs():
    """Sixteen rows of 8 bits for each of the 256 code page 437 characters."""
    global _glyphs
    if _glyphs is None:
        want = {ord(u): b for b, u in enumerate(TO_UNICODE)}
        _glyphs = [[0] * 16 for _ in range(256)]
        with open(UNIFONT, encoding="ascii") as f:
            for line in f:
                cp, _, hexdata = line.strip().partition(":")
                b = want.get(int(cp, 16))
                if b is None or b == 0 or len(hexdata) != 32:
                    continue
                _glyphs[b] = [int(hexdata[2 * i:2 * i + 2], 16) for i in range(16)]
    return _glyphs


def dac6(rgb6):
    """A palette entry given as 6-bit DAC values (0-63), as the magazine sets it."""
    return tuple(v * 255 // 63 for v in rgb6)


def render(cells, width, palette=None):
    """RGB rows for the cells. `palette` overrides text colours: {n: (r,g,b)}."""
    pal = list(VGA)
    for n, rgb in (palette or {}).items():
        pal[n] = rgb
    g = glyphs()
    height = len(cells) // (2 * width)
    rows = []
    for r in range(height):
        line_cells = [(cells[2 * (r * width + c)], cells[2 * (r * width + c) + 1]) for c in range(width)]
        for y in range(16):
            row = bytearray()
            for ch, a in line_cells:
                fg, bg = pal[a & 15], pal[(a >> 4) & 7]
                bits = g[ch][y]
                ninth = bits & 1 if 0xC0 <= ch <= 0xDF else 0
                for x in range(9):
                    on = (bits >> (7 - x)) & 1 if x < 8 else ninth
                    row += bytes(fg if on else bg)
            rows.append(bytes(row))
    return rows


def write_png(path, rows):
    width = len(rows[0]) // 3

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + r for r in rows)
    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def canvas_png(cv, path, palette=None):
    write_png(path, render(cv.cells(), cv.width, palette))


def bin_cells(data, name):
    """The cells of a .bin file and its width, whatever its storage format."""
    if len(data) == 4000:                              # bare cells
        return data, 80
    if len(data) >= 128 and data[-128:-123] == b"SAUCE":
        return data[:-128], 80
    w, h, size = struct.unpack_from("<HHH", data)
    return data[6:6 + size], w


if __name__ == "__main__":
    src = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) > 2 else src.rsplit(".", 1)[0] + ".png"
    with open(src, "rb") as f:
        cells, w = bin_cells(f.read(), src)
    write_png(out, render(cells, w))
