"""A grid of text-mode cells (character byte, attribute byte) and the
drawing helpers every picture uses.

Positions are (column, row), both 1-based, as the magazine's code addresses
the screen. Drawing outside the canvas is clipped, so ornaments may run off
an edge.
"""

from cp437 import byte_of, decode

# The sixteen text colours.
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)

BLANK = 32
SHADES = "░▒▓█"


def attr(fg, bg=BLACK):
    if not (0 <= fg <= 15 and 0 <= bg <= 7):
        raise ValueError(f"colour out of range: fg {fg} bg {bg}")
    return (bg << 4) | fg


class Canvas:
    def __init__(self, width=80, height=25, fg=GREY, bg=BLACK):
        self.width = width
        self.height = height
        self.chars = bytearray([BLANK] * (width * height))
        self.attrs = bytearray([attr(fg, bg)] * (width * height))

    # -- cells ---------------------------------------------------------------
    def inside(self, col, row):
        return 1 <= col <= self.width and 1 <= row <= self.height

    def _i(self, col, row):
        return (row - 1) * self.width + (col - 1)

    def put(self, col, row, ch, fg=None, bg=None):
        """Set one cell. fg/bg None keep what the cell had."""
        if not self.inside(col, row):
            return
        i = self._i(col, row)
        if ch is not None:
            self.chars[i] = byte_of(ch)
        a = self.attrs[i]
        f = a & 15 if fg is None else fg
        b = (a >> 4) & 7 if bg is None else bg
        self.attrs[i] = attr(f, b)

    def get(self, col, row):
        i = self._i(col, row)
        return self.chars[i], self.attrs[i]

    def char(self, col, row):
        return self.chars[self._i(col, row)]

    def paint(self, col, row, fg=None, bg=None):
        self.put(col, row, None, fg, bg)

    # -- runs and areas ------------------------------------------------------
    def text(self, col, row, s, fg=None, bg=None):
        for k, ch in enumerate(s):
            self.put(col + k, row, ch, fg, bg)
        return col + len(s)

    def text_skip_blanks(self, col, row, s, fg=None, bg=None):
        """Like text, but a blank in `s` leaves the cell under it alone."""
        for k, ch in enumerate(s):
            if ch != " ":
                self.put(col + k, row, ch, fg, bg)

    def centre(self, row, s, fg=None, bg=None, left=1, right=None):
        right = self.width if right is None else right
        col = left + (right - left + 1 - len(s)) // 2
        self.text(col, row, s, fg, bg)
        return col

    def fill(self, c1, r1, c2, r2, ch=" ", fg=None, bg=None):
        for r in range(r1, r2 + 1):
            for c in range(c1, c2 + 1):
                self.put(c, r, ch, fg, bg)

    def hline(self, c1, c2, row, ch, fg=None, bg=None):
        self.fill(c1, row, c2, row, ch, fg, bg)

    def vline(self, col, r1, r2, ch, fg=None, bg=None):
        self.fill(col, r1, col, r2, ch, fg, bg)

    def clear(self, c1, r1, c2, r2):
        """A blank area the program writes into: blanks, light grey on black."""
        self.fill(c1, r1, c2, r2, " ", GREY, BLACK)

    def stamp(self, col, row, lines, fg=None, bg=None, transparent=" "):
        """Draw a small multi-line sketch; `transparent` characters are skipped."""
        for dr, line in enumerate(lines):
            for dc, ch in enumerate(line):
                if ch != transparent:
                    self.put(col + dc, row + dr, ch, fg, bg)

    def colour_map(self, col, row, lines, palette):
        """Recolour cells by a map of key letters: palette[key] = fg or (fg, bg)."""
        for dr, line in enumerate(lines):
            for dc, key in enumerate(line):
                if key in palette:
                    v = palette[key]
                    fg, bg = (v, None) if isinstance(v, int) else v
                    self.paint(col + dc, row + dr, fg, bg)

    def blit(self, other, col, row):
        for r in range(1, other.height + 1):
            for c in range(1, other.width + 1):
                if self.inside(col + c - 1, row + r - 1):
                    i = self._i(col + c - 1, row + r - 1)
                    j = other._i(c, r)
                    self.chars[i] = other.chars[j]
                    self.attrs[i] = other.attrs[j]

    # -- checks --------------------------------------------------------------
    def is_blank(self, c1, r1, c2, r2):
        return all(self.char(c, r) == BLANK
                   for r in range(r1, r2 + 1) for c in range(c1, c2 + 1))

    def colours_used(self, c1=1, r1=1, c2=None, r2=None):
        """Colours visible in an area: foregrounds of non-blank glyphs, all backgrounds."""
        c2 = self.width if c2 is None else c2
        r2 = self.height if r2 is None else r2
        used = set()
        for r in range(r1, r2 + 1):
            for c in range(c1, c2 + 1):
                ch, a = self.get(c, r)
                used.add((a >> 4) & 7)
                if ch not in (0, 32, 255):
                    used.add(a & 15)
        return used

    def cells(self):
        """The cells as stored: character byte, attribute byte, row by row."""
        out = bytearray(self.width * self.height * 2)
        out[0::2] = self.chars
        out[1::2] = self.attrs
        return bytes(out)

    def row_text(self, row):
        i = self._i(1, row)
        return decode(self.chars[i:i + self.width])

    @classmethod
    def from_cells(cls, data, width):
        height = len(data) // (2 * width)
        c = cls(width, height)
        c.chars[:] = data[0::2]
        c.attrs[:] = data[1::2]
        return c


# -- frames ------------------------------------------------------------------

FRAMES = {
    "single": "┌─┐│└┘",
    "double": "╔═╗║╚╝",
    "heavy":  "▄▄▄█▀▀",   # half-block frame: top row ▄, sides █, bottom ▀
    "dsingle": "╓─╖║╙╜",
    "sdouble": "╒═╕│╘╛",
}


def box(cv, c1, r1, c2, r2, style="single", fg=None, bg=None, fill=None):
    tl, h, tr, v, bl, br = FRAMES[style]
    if fill is not None:
        cv.fill(c1 + 1, r1 + 1, c2 - 1, r2 - 1, fill, fg, bg)
    cv.hline(c1 + 1, c2 - 1, r1, h, fg, bg)
    cv.hline(c1 + 1, c2 - 1, r2, h if style != "heavy" else "▀", fg, bg)
    cv.vline(c1, r1 + 1, r2 - 1, v, fg, bg)
    cv.vline(c2, r1 + 1, r2 - 1, v, fg, bg)
    cv.put(c1, r1, tl, fg, bg)
    cv.put(c2, r1, tr, fg, bg)
    cv.put(c1, r2, bl, fg, bg)
    cv.put(c2, r2, br, fg, bg)


def gradient_box(cv, c1, r1, c2, r2, colours, style="single"):
    """A frame whose colour steps along its length: colours[0] at the top-left
    corner, the last at the far ends. Gives frames the lit-from-one-corner look."""
    tl, h, tr, v, bl, br = FRAMES[style]
    n = len(colours)

    def col_at(dist, total):
        return colours[min(n - 1, dist * n // max(1, total))]

    total = (c2 - c1) + (r2 - r1)
    for c in range(c1, c2 + 1):
        ch_top = tl if c == c1 else tr if c == c2 else h
        ch_bot = bl if c == c1 else br if c == c2 else h
        cv.put(c, r1, ch_top, col_at(c - c1, total))
        cv.put(c, r2, ch_bot, col_at(total - (c - c1), total))
    for r in range(r1 + 1, r2):
        cv.put(c1, r, v, col_at(r - r1, total))
        cv.put(c2, r, v, col_at(total - (r - r1), total))

