"""Block-letter faces of our own, drawn as pixel bitmaps, and the renderer
that carves them into cells.

One text cell holds two pixels stacked (upper and lower half), so a glyph of
height 2h pixels takes h rows, and a cell shows █, ▀, ▄ or a blank before
it is shaded. A pixel is one cell wide and half a cell high, about square
on a VGA.

`LOGO` is the house face: 10 pixels (5 rows), lower case with the ascenders
in the top row, so the x-height letters start a row down and the word has
air above it. Strokes are two pixels thick, corners cut to half blocks.
`GRAND` is the same hand at twice the size (10 rows, strokes three columns
wide) for the title and the two earlier logos; it is written as cells.

`carve` turns the pixels into shaded cells: a ramp of characters and
colours from light to dark, stepped down the letter by pixel row, darker
on the right edge of every stroke, with a drop shadow one column right and
one pixel down.
"""

from dataclasses import dataclass
from typing import Callable, Optional

from canvas import BLACK


def _glyphs(table, height):
    out = {}
    for ch, rows in table.items():
        rows = [r.replace(".", " ") for r in rows.strip("\n").split("\n")]
        if len(rows) != height:
            raise ValueError(f"glyph {ch!r}: {len(rows)} pixel rows, want {height}")
        width = max(len(r) for r in rows)
        out[ch] = [r.ljust(width) for r in rows]
    return out


def _from_cells(table):
    """Glyphs written as cells (█ ▀ ▄ and blanks) to pixel rows."""
    halves = {"█": "##", "▀": "#.", "▄": ".#", " ": "..", ".": ".."}
    out = {}
    for ch, rows in table.items():
        rows = rows.strip("\n").split("\n")
        width = max(len(r) for r in rows)
        px = []
        for r in rows:
            pairs = [halves[c] for c in r.ljust(width)]
            px.append("".join(p[0] for p in pairs))
            px.append("".join(p[1] for p in pairs))
        out[ch] = "\n".join(px)
    return out


LOGO = _glyphs({
    "a": """
.......
.......
######.
#######
.....##
.######
#######
##...##
#######
.######""",
    "b": """
##.....
##.....
######.
#######
##...##
##...##
##...##
##...##
#######
######.""",
    "c": """
.......
.......
.######
#######
##.....
##.....
##.....
##.....
#######
.######""",
    "d": """
.....##
.....##
.######
#######
##...##
##...##
##...##
##...##
#######
.######""",
    "e": """
.......
.......
.#####.
#######
##...##
##...##
#######
##.....
#######
.######""",
    "f": """
..####
.#####
.##...
#####.
.##...
.##...
.##...
.##...
.##...
.##...""",
    "g": """
.......
.......
.######
#######
##...##
#######
.######
.....##
#######
######.""",
    "h": """
##.....
##.....
######.
#######
##...##
##...##
##...##
##...##
##...##
##...##""",
    "i": """
##
..
##
##
##
##
##
##
##
##""",
    "j": """
..##
....
..##
..##
..##
..##
..##
..##
####
###.""",
    "k": """
##....
##....
##..##
##.##.
####..
####..
##.##.
##..##
##..##
##..##""",
    "l": """
##.
##.
##.
##.
##.
##.
##.
##.
###
.##""",
    "m": """
..........
..........
#########.
##########
##..##..##
##..##..##
##..##..##
##..##..##
##..##..##
##..##..##""",
    "n": """
.......
.......
######.
#######
##...##
##...##
##...##
##...##
##...##
##...##""",
    "o": """
.......
.......
.#####.
#######
##...##
##...##
##...##
##...##
#######
.#####.""",
    "p": """
.......
.......
######.
#######
##...##
##...##
#######
######.
##.....
##.....""",
    "q": """
.......
.......
.######
#######
##...##
##...##
#######
.######
.....##
.....##""",
    "r": """
......
......
#####.
######
##..##
##....
##....
##....
##....
##....""",
    "s": """
.......
.......
.######
#######
##.....
######.
.######
.....##
#######
######.""",
    "t": """
.##..
.##..
#####
#####
.##..
.##..
.##..
.##..
.####
..###""",
    "u": """
.......
.......
##...##
##...##
##...##
##...##
##...##
##...##
#######
.######""",
    "v": """
.......
.......
##...##
##...##
##...##
##...##
##...##
.##.##.
.#####.
..###..""",
    "w": """
..........
..........
##..##..##
##..##..##
##..##..##
##..##..##
##..##..##
##..##..##
##########
.########.""",
    "x": """
.......
.......
##...##
##...##
.##.##.
..###..
..###..
.##.##.
##...##
##...##""",
    "y": """
.......
.......
##...##
##...##
##...##
##...##
#######
.######
.....##
######.""",
    "z": """
.......
.......
#######
#######
....##.
...##..
..##...
.##....
#######
#######""",
    "0": """
.#####.
#######
##...##
##..###
##.#.##
###..##
##...##
##...##
#######
.#####.""",
    "1": """
.###
####
..##
..##
..##
..##
..##
..##
..##
..##""",
    "2": """
######.
#######
.....##
.....##
.######
######.
##.....
##.....
#######
#######""",
    " ": """
...
...
...
...
...
...
...
...
...
...""",
    "3": """
######.
#######
.....##
.....##
.#####.
.######
.....##
.....##
#######
######.""",
    ".": """
..
..
..
..
..
..
..
..
##
##""",
    "-": """
.....
.....
.....
.....
.....
#####
#####
.....
.....
.....""",
    "!": """
##
##
##
##
##
##
##
..
##
##""",
    "'": """
##
##
.#
..
..
..
..
..
..
..""",
}, 10)

# The large face, written as cells; every glyph is ten rows.
GRAND = _glyphs(_from_cells({
    "a": """
..........
..........
████████▄.
██████████
.......███
.▄████████
██████████
███....███
██████████
.▀████████""",
    "b": """
███.......
███.......
████████▄.
██████████
███....███
███....███
███....███
███....███
██████████
████████▀.""",
    "e": """
..........
..........
.▄██████▄.
██████████
███....███
███....███
██████████
███.......
██████████
.▀████████""",
    "g": """
..........
..........
.▄████████
██████████
███....███
███....███
▀█████████
.......███
██████████
████████▀.""",
    "i": """
███
▀▀▀
███
███
███
███
███
███
███
███""",
    "k": """
███.......
███.......
███...▄███
███.▄███▀.
██████▀...
██████▄...
███.▀███▄.
███...▀███
███....███
███....███""",
    "l": """
███..
███..
███..
███..
███..
███..
███..
███..
████▄
.▀███""",
    "n": """
..........
..........
████████▄.
██████████
███....███
███....███
███....███
███....███
███....███
███....███""",
    "o": """
..........
..........
.▄██████▄.
██████████
███....███
███....███
███....███
███....███
██████████
.▀██████▀.""",
    "r": """
........
........
███████▄
████████
███...▀▀
███.....
███.....
███.....
███.....
███.....""",
    "s": """
..........
..........
.▄████████
██████████
███.......
▀████████▄
.......███
.......███
██████████
████████▀.""",
    "t": """
.███...
.███...
███████
▀███▀▀▀
.███...
.███...
.███...
.███...
.███▄▄▄
..▀████""",
    " ": """
....
....
....
....
....
....
....
....
....
....""",
}), 20)

def bitmap(text, font, spacing=1, tall=1):
    """The pixel rows of `text` set in `font`, `spacing` empty pixels between
    glyphs, each pixel row repeated `tall` times."""
    height = len(next(iter(font.values())))
    rows = [""] * height
    for k, ch in enumerate(text.lower()):
        g = font[ch]
        for y in range(height):
            rows[y] += g[y] + (" " * spacing if k < len(text) - 1 else "")
    return [r for r in rows for _ in range(tall)]


def width_of(text, font, spacing=1):
    return len(bitmap(text, font, spacing)[0])


# -- carving ------------------------------------------------------------------

@dataclass
class Look:
    """How carved letters are shaded.

    ramp: cells (character, foreground, background) from light to dark.
    levels: the ramp step of each pixel row of the face, top first (the
        last repeats): the light falls from above.
    bevel: steps added to a solid cell by the face of the stroke it lies on
        (lit, middle, dark): a cell nearer the stroke's top or left edge
        than its bottom or right edge faces the light, one nearer the
        bottom or right faces away, so every stroke reads as chiselled.
    shadow: colour of the drop shadow one column right and one pixel down,
        or None.
    mix: where a half block of a letter shares its cell with the shadow,
        the shadow becomes the cell's background (needs a colour 0-7).
    cast: further shadow cells (character, colour) one row down: the first
        one column right, the second two columns right, where neither the
        letters nor the drop shadow are; a shadow thrown on the ground.
    grain: extra steps for a solid cell from its (x, y) in pixels: texture.
    halves: colour of the half blocks at the letters' edges from the step
        (y, step); by default the solid colour nearest that step.
    """
    ramp: list
    levels: list
    bevel: tuple = (0, 0, 1)
    shadow: Optional[int] = None
    mix: bool = False
    cast: tuple = ()
    grain: Optional[Callable] = None
    halves: Optional[Callable] = None

    def level(self, y):
        return self.levels[min(y, len(self.levels) - 1)]

    def cell(self, step):
        return self.ramp[max(0, min(len(self.ramp) - 1, step))]

    def solid(self, y, step):
        if self.halves:
            return self.halves(y, step)
        ch, fg, bg = self.cell(step)
        return bg if ch == "░" and bg else fg


def carve(cv, col, row, text, font, look, spacing=1, tall=1):
    """Set `text` with its top-left cell at (col, row), shaded by `look`,
    `tall` times its height. Returns the width in cells (shadows take up to
    two more columns and a row)."""
    px = bitmap(text, font, spacing, tall)
    h, w = len(px), len(px[0])

    def on(x, y):
        return 0 <= y < h and 0 <= x < w and px[y][x] == "#"

    def run(x, y, dx, dy):
        n = 0
        while on(x, y):
            n, x, y = n + 1, x + dx, y + dy
        return n

    def shade(x, y):
        return look.shadow is not None and not on(x, y) and on(x - 1, y - 1)

    def full(x, r):
        return on(x, 2 * r) and on(x, 2 * r + 1)

    rows = (h + 1) // 2
    for k, (ch, fg) in reversed(list(enumerate(look.cast))):
        for r in range(rows + 1):
            for x in range(w + 2):
                if full(x - 1 - k, r - 1) and not any(on(x, 2 * r + d) for d in (0, 1)) \
                        and not (shade(x, 2 * r) or shade(x, 2 * r + 1)):
                    cv.put(col + x, row + r, ch, fg, BLACK)

    for r in range(rows + 1):
        y0, y1 = 2 * r, 2 * r + 1
        for x in range(w + 1):
            top, bot = on(x, y0), on(x, y1)
            c, rr = col + x, row + r
            if top and bot:
                step = (look.level(y0) + look.level(y1)) // 2
                lit = min(run(x, y0, -1, 0), run(x, y1, -1, 0), run(x, y1, 0, -1) / 2)
                dark = min(run(x, y0, 1, 0), run(x, y1, 1, 0), run(x, y0, 0, 1) / 2)
                step += look.bevel[0] if lit < dark else look.bevel[2] if dark < lit else look.bevel[1]
                if look.grain:
                    step += look.grain(x, y0)
                ch, fg, bg = look.cell(step)
                cv.put(c, rr, ch, fg, bg)
            elif top or bot:
                y = y0 if top else y1
                step = look.level(y) + (look.bevel[2] if not on(x + 1, y) else 0)
                other = shade(x, y1) if top else shade(x, y0)
                bg = look.shadow if other and look.mix else BLACK
                cv.put(c, rr, "▀" if top else "▄", look.solid(y, step), bg)
            else:
                st, sb = shade(x, y0), shade(x, y1)
                if st or sb:
                    cv.put(c, rr, "█" if st and sb else "▀" if st else "▄", look.shadow, BLACK)
    return w
