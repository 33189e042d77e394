"""Block-letter fonts of our own, drawn as pixel bitmaps.

One text cell holds two pixels stacked (upper and lower half), so a glyph of
height 2h pixels takes h rows, and a cell shows █, ▀, ▄ or a blank. A pixel is
one cell wide and half a cell high, about square on a VGA.

`BIG` is the logo face: 10 pixels (5 rows), strokes two pixels thick, corners
cut to half blocks. `SMALL` is a thin face for labels: 6 pixels (3 rows),
strokes one pixel thick.
"""

from canvas import BLACK


def _glyphs(table):
    out = {}
    for ch, rows in table.items():
        rows = [r.replace(".", " ") for r in rows.strip("\n").split("\n")]
        width = max(len(r) for r in rows)
        out[ch] = [r.ljust(width) for r in rows]
    return out


BIG = _glyphs({
    "a": """
.#####.
#######
.....##
.....##
.######
#######
##...##
##...##
#######
.######""",
    "b": """
##.....
##.....
##.....
######.
#######
##...##
##...##
##...##
#######
######.""",
    "c": """
.######
#######
##.....
##.....
##.....
##.....
##.....
##.....
#######
.######""",
    "d": """
.....##
.....##
.....##
.######
#######
##...##
##...##
##...##
#######
.######""",
    "e": """
.#####.
#######
##...##
##...##
#######
#######
##.....
##.....
#######
.######""",
    "f": """
..####
.#####
.##...
.##...
#####.
#####.
.##...
.##...
.##...
.##...""",
    "g": """
.######
#######
##.....
##.....
##..###
##..###
##...##
##...##
#######
.######""",
    "h": """
##.....
##.....
##.....
######.
#######
##...##
##...##
##...##
##...##
##...##""",
    "i": """
##
##
..
##
##
##
##
##
##
##""",
    "j": """
....##
....##
......
....##
....##
....##
....##
....##
######
#####.""",
    "k": """
##...##
##...##
##..##.
##..##.
#####..
#####..
##..##.
##..##.
##...##
##...##""",
    "l": """
##...
##...
##...
##...
##...
##...
##...
##...
#####
.####""",
    "m": """
#########.
##########
##..##..##
##..##..##
##..##..##
##..##..##
##..##..##
##..##..##
##..##..##
##..##..##""",
    "n": """
######.
#######
##...##
##...##
##...##
##...##
##...##
##...##
##...##
##...##""",
    "o": """
.#####.
#######
##...##
##...##
##...##
##...##
##...##
##...##
#######
.#####.""",
    "p": """
######.
#######
##...##
##...##
#######
######.
##.....
##.....
##.....
##.....""",
    "q": """
.######
#######
##...##
##...##
#######
.######
.....##
.....##
.....##
.....##""",
    "r": """
######.
#######
##...##
##...##
##.....
##.....
##.....
##.....
##.....
##.....""",
    "s": """
.######
#######
##.....
##.....
######.
.######
.....##
.....##
#######
######.""",
    "t": """
.##...
.##...
######
######
.##...
.##...
.##...
.##...
.#####
..####""",
    "u": """
##...##
##...##
##...##
##...##
##...##
##...##
##...##
##...##
#######
.######""",
    "v": """
##...##
##...##
##...##
##...##
##...##
##...##
.##.##.
.##.##.
..###..
..###..""",
    "w": """
##..##..##
##..##..##
##..##..##
##..##..##
##..##..##
##..##..##
##..##..##
##..##..##
##########
.########.""",
    "x": """
##...##
##...##
.##.##.
.##.##.
..###..
..###..
.##.##.
.##.##.
##...##
##...##""",
    "y": """
##...##
##...##
##...##
##...##
#######
.######
.....##
.....##
#######
######.""",
    "z": """
#######
#######
....##.
....##.
...##..
..##...
.##....
.##....
#######
#######""",
    "0": """
.#####.
#######
##..###
##..###
##.#.##
##.#.##
###..##
###..##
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
    "4": """
##...##
##...##
##...##
##...##
#######
.######
.....##
.....##
.....##
.....##""",
    "5": """
#######
#######
##.....
##.....
######.
#######
.....##
.....##
#######
######.""",
    "6": """
.######
#######
##.....
##.....
######.
#######
##...##
##...##
#######
.#####.""",
    "7": """
#######
#######
.....##
.....##
....##.
....##.
...##..
...##..
...##..
...##..""",
    "8": """
.#####.
#######
##...##
##...##
.#####.
#######
##...##
##...##
#######
.#####.""",
    "9": """
.#####.
#######
##...##
##...##
#######
.######
.....##
.....##
#######
######.""",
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
#####
#####
.....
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
})

SMALL = _glyphs({
    "a": "###.\n...#\n.###\n#..#\n#..#\n.###",
    "b": "#...\n###.\n#..#\n#..#\n#..#\n###.",
    "c": ".###\n#...\n#...\n#...\n#...\n.###",
    "d": "...#\n.###\n#..#\n#..#\n#..#\n.###",
    "e": ".##.\n#..#\n####\n#...\n#...\n.###",
    "f": ".##\n#..\n###\n#..\n#..\n#..",
    "g": ".###\n#...\n#.##\n#..#\n#..#\n.###",
    "h": "#...\n###.\n#..#\n#..#\n#..#\n#..#",
    "i": "#\n.\n#\n#\n#\n#",
    "j": "..#\n...\n..#\n..#\n..#\n##.",
    "k": "#..#\n#.#.\n##..\n#.#.\n#..#\n#..#",
    "l": "#.\n#.\n#.\n#.\n#.\n.#",
    "m": "####.\n#.#.#\n#.#.#\n#.#.#\n#.#.#\n#.#.#",
    "n": "###.\n#..#\n#..#\n#..#\n#..#\n#..#",
    "o": ".##.\n#..#\n#..#\n#..#\n#..#\n.##.",
    "p": "###.\n#..#\n#..#\n###.\n#...\n#...",
    "q": ".###\n#..#\n#..#\n.###\n...#\n...#",
    "r": "###\n#..\n#..\n#..\n#..\n#..",
    "s": ".###\n#...\n.##.\n...#\n...#\n###.",
    "t": "#..\n###\n#..\n#..\n#..\n.##",
    "u": "#..#\n#..#\n#..#\n#..#\n#..#\n.###",
    "v": "#..#\n#..#\n#..#\n#..#\n.#.#\n..#.",
    "w": "#...#\n#...#\n#.#.#\n#.#.#\n#.#.#\n.#.#.",
    "x": "#..#\n#..#\n.##.\n.##.\n#..#\n#..#",
    "y": "#..#\n#..#\n#..#\n.###\n...#\n###.",
    "z": "####\n...#\n..#.\n.#..\n#...\n####",
    "0": ".##.\n#..#\n#.##\n##.#\n#..#\n.##.",
    "1": ".#\n##\n.#\n.#\n.#\n.#",
    "2": "###.\n...#\n..#.\n.#..\n#...\n####",
    "3": "###.\n...#\n.##.\n...#\n...#\n###.",
    "4": "#..#\n#..#\n####\n...#\n...#\n...#",
    "5": "####\n#...\n###.\n...#\n...#\n###.",
    "6": ".##.\n#...\n###.\n#..#\n#..#\n.##.",
    "7": "####\n...#\n..#.\n.#..\n.#..\n.#..",
    "8": ".##.\n#..#\n.##.\n#..#\n#..#\n.##.",
    "9": ".##.\n#..#\n#..#\n.###\n...#\n.##.",
    " ": "..\n..\n..\n..\n..\n..",
    ".": ".\n.\n.\n.\n.\n#",
    "-": "...\n...\n###\n...\n...\n...",
    "'": "#\n#\n.\n.\n.\n.",
    "!": "#\n#\n#\n#\n.\n#",
})


def bitmap(text, font, spacing=1):
    """The pixel rows of `text` set in `font`, `spacing` empty pixels between glyphs."""
    height = len(next(iter(font.values())))
    rows = [""] * height
    for k, ch in enumerate(text.lower()):
        g = font[ch]
        for y in range(height):
            rows[y] += g[y] + (" " * spacing if k < len(text) - 1 else "")
    return rows


def width_of(text, font, spacing=1):
    return len(bitmap(text, font, spacing)[0])


class Style:
    """How the pixels of a logo become cells.

    colours: the foreground for each text row of the logo, top first (the last
        repeats), so letters can be lit from above.
    full: the character for a cell whose two pixels are both set. A string of
        shade characters is indexed by `texture(col, row)`.
    shadow: (character, colour) drawn in the cells right of and below the
        letters that the letters do not cover, or None.
    """

    def __init__(self, colours, full="█", shadow=None, texture=None, bg=BLACK,
                 edge=None):
        self.colours = colours
        self.full = full
        self.shadow = shadow
        self.texture = texture
        self.bg = bg
        self.edge = edge  # (char, colour) for the last full cell of a stroke on the right

    def colour(self, row):
        return self.colours[min(row, len(self.colours) - 1)]


def draw(cv, col, row, text, font=BIG, style=None, spacing=1, tall=1):
    """Set `text` with its top-left cell at (col, row). Returns the width in cells.

    A shadow given as ("solid", colour) is a drop shadow one pixel right and
    one pixel down, drawn at pixel precision: where a letter pixel and a
    shadow pixel share a cell, the shadow becomes the cell's background, so
    its colour must be one of the eight background colours. Any other
    shadow (character, colour) fills whole cells beside the letters."""
    style = style or Style([15])
    px = [r for r in bitmap(text, font, spacing) for _ in range(tall)]
    h = (len(px) + 1) // 2
    w = len(px[0])

    def on(x, y):
        return 0 <= y < len(px) and 0 <= x < w and px[y][x] == "#"

    solid = style.shadow and style.shadow[0] == "solid"
    if style.shadow and not solid:
        sch, sfg = style.shadow
        for r in range(h + 1):
            for x in range(w + 1):
                if any(on(x, 2 * r + d) for d in (0, 1)):
                    continue
                if any(on(x - 1, 2 * r + d) for d in (-1, 0, 1)) or \
                        any(on(x, 2 * r + d) for d in (-2, -1)):
                    cv.put(col + x, row + r, sch, sfg, style.bg)

    def shade(x, y):
        return solid and not on(x, y) and on(x - 1, y - 1)

    for r in range(h + 1):
        fg = style.colour(min(r, h - 1))
        for x in range(w + 1):
            top, bot = on(x, 2 * r), on(x, 2 * r + 1)
            stop, sbot = shade(x, 2 * r), shade(x, 2 * r + 1)
            c = col + x
            if top and bot:
                ch = style.full
                if len(ch) > 1:
                    ch = ch[style.texture(x, r) % len(ch)]
                if style.edge and not on(x + 1, 2 * r) and not on(x + 1, 2 * r + 1):
                    ch, efg = style.edge
                    cv.put(c, row + r, ch, efg, style.bg)
                    continue
                cv.put(c, row + r, ch, fg, style.bg)
            elif top:
                cv.put(c, row + r, "▀", fg, style.shadow[1] if sbot else style.bg)
            elif bot:
                cv.put(c, row + r, "▄", fg, style.shadow[1] if stop else style.bg)
            elif stop and sbot:
                cv.put(c, row + r, "█", style.shadow[1], style.bg)
            elif stop:
                cv.put(c, row + r, "▀", style.shadow[1], style.bg)
            elif sbot:
                cv.put(c, row + r, "▄", style.shadow[1], style.bg)
    return w
