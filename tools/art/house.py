"""The house style of the issue: colour roles and the ornaments every
picture shares, so the whole magazine reads as one hand.

Colour scheme: stone greys (8, 7, 15) for the masonry, cyan (3, 11) for
light and lettering, blue (1, 9) for depth. Texts stand on black.
"""

from canvas import (BLACK, BLUE, CYAN, GREY, DGREY, LBLUE, LCYAN, WHITE,
                    box, Canvas)
import font

# Ramps for carved letters, light to dark: (character, foreground, background).
# A shading character mixes a colour with the darker one behind it.
ICE_RAMP = [("█", WHITE, BLACK), ("█", LCYAN, BLACK), ("▓", LCYAN, CYAN), ("▒", LCYAN, CYAN),
            ("█", CYAN, BLACK), ("▓", CYAN, BLUE), ("▒", CYAN, BLUE), ("█", BLUE, BLACK)]
DEEP_RAMP = [("█", WHITE, BLACK), ("█", LCYAN, BLACK), ("▓", LCYAN, BLUE), ("█", LBLUE, BLACK),
             ("▓", LBLUE, BLUE), ("▒", LBLUE, BLUE), ("█", BLUE, BLACK), ("▓", BLUE, BLACK)]
STONE_RAMP = [("█", WHITE, BLACK), ("█", GREY, BLACK), ("░", DGREY, GREY), ("▒", DGREY, GREY),
              ("▓", DGREY, GREY), ("█", DGREY, BLACK)]

# Each look steps down the ten pixel rows of the logo face: the ascenders
# catch the light, the x-height turns from the lit colour to the deep one
# halfway down, like a stone face under a low sun; the right edge of every
# stroke is a step darker and a dark grey shadow falls to the lower right.
ICE = font.Look(ICE_RAMP, [0, 0, 1, 1, 1, 2, 4, 4, 4, 5], (0, 0, 1), shadow=DGREY)
DEEP = font.Look(DEEP_RAMP, [0, 0, 1, 1, 2, 3, 3, 3, 4, 5], (0, 0, 1), shadow=DGREY)
STONE = font.Look(STONE_RAMP, [0, 0, 1, 1, 1, 1, 1, 2, 2, 3], (0, 0, 1), shadow=DGREY)


def logo(cv, col, row, text, look=ICE, face=font.LOGO, spacing=1):
    """A carved word; returns its width in cells (the shadow takes one more)."""
    return font.carve(cv, col, row, text, face, look, spacing)


def small(cv, col, row, text, colours=(WHITE, GREY, DGREY), spacing=1):
    return font.draw(cv, col, row, text, font.SMALL, font.Style(list(colours)), spacing)


def obelisk(cv, col, row, height, lit=WHITE, mid=GREY, dark=DGREY, tip=LCYAN):
    """A standing obelisk, `height` rows from the tip to the plinth, three
    cells wide: the left face in light, the right face in shadow."""
    cv.put(col + 1, row, "▄", tip)
    cv.put(col + 1, row + 1, "█", lit)
    cv.put(col + 2, row + 1, "▄", dark)
    cv.put(col, row + 1, "▐", mid)
    for r in range(row + 2, row + height - 1):
        cv.put(col, r, "▐", mid)
        cv.put(col + 1, r, "█", lit if r < row + height // 2 else mid)
        cv.put(col + 2, r, "▓" if r < row + height - 3 else "▒", dark)
    base = row + height - 1
    cv.text(col - 1, base, "▄█▓▄", mid)
    cv.put(col + 1, base, "█", mid)
    cv.put(col + 2, base, "▓", dark)
    cv.put(col - 1, base, "▄", dark)
    cv.put(col + 3, base, "▄", dark)


def rule(cv, c1, c2, row, fg=DGREY, ch="─", ends="░▒▓", end_fg=None):
    """A rule that swells out of the shading characters at both ends."""
    cv.hline(c1, c2, row, ch, fg)
    end_fg = fg if end_fg is None else end_fg
    for k, e in enumerate(ends):
        cv.put(c1 + k, row, e, end_fg)
        cv.put(c2 - k, row, e, end_fg)


def dots(cv, c1, c2, row, fg=DGREY, pattern="·  "):
    for c in range(c1, c2 + 1):
        ch = pattern[(c - c1) % len(pattern)]
        if ch != " ":
            cv.put(c, row, ch, fg)


def ramp(cv, c1, c2, row, chars="░▒▓█", colours=None, reverse=False):
    """Shading stepped evenly across c1..c2."""
    n = c2 - c1 + 1
    for k in range(n):
        idx = k * len(chars) // n
        if reverse:
            idx = len(chars) - 1 - idx
        fg = colours[idx] if colours else None
        cv.put(c1 + k, row, chars[idx], fg)


def signature(cv, col, row, fg=DGREY):
    """The artist's tag, as a scene artist signs a piece."""
    cv.text(col, row, "moth", fg)



def monument(cv, cx, top, base, w_top, w_base, lit=(WHITE, GREY, DGREY),
             shade=("▓", "▒", "░"), shade_fg=DGREY, carving="", carve_fg=DGREY,
             carve_bg=GREY, tip=LCYAN, plinth=True):
    """A tall obelisk. Its ridge runs between columns cx-1 and cx; the shaft
    is w_top columns wide under the pyramidion and w_base at the foot (even
    numbers; odd steps show as half columns). The lit face, left of the
    ridge, darkens through `lit` from top to foot; the face in shadow is
    shaded from the ridge outwards. `carving` is cut into the lit face
    below the pyramidion, one character a row."""
    pyr = max(1, w_top // 2)                  # rows of the pyramidion
    for k in range(pyr):
        r = top + k
        half = k + 1                          # columns each side, at the lower half
        for j in range(half):
            lower_only = j == half - 1 and k > 0 or k == 0
            cv.put(cx - 1 - j, r, "▄" if j == half - 1 else "█", tip if j == 0 and k == 0 else lit[0])
            cv.put(cx + j, r, "▄" if j == half - 1 else "█", shade_fg)
        if k == 0:
            cv.put(cx - 1, r, "▄", tip)
            cv.put(cx, r, "▄", shade_fg)
    shaft_top = top + pyr
    rows = base - shaft_top + 1
    for k in range(rows):
        r = shaft_top + k
        halves = w_top + (w_base - w_top) * k // max(1, rows - 1)   # width in half-columns... per side
        side = halves / 2                                            # columns per side, maybe .5
        full = int(side)
        lit_fg = lit[min(len(lit) - 1, k * len(lit) // rows)]
        for j in range(full):
            cv.put(cx - 1 - j, r, "█", lit_fg)
            cv.put(cx + j, r, shade[min(len(shade) - 1, j * len(shade) // max(1, full))], shade_fg)
        if side > full:
            cv.put(cx - 1 - full, r, "▐", lit_fg)
            cv.put(cx + full, r, "▌", shade_fg)
        ci = k - 1
        if 0 <= ci < len(carving) and carving[ci] != " ":
            cv.put(cx - 1, r, carving[ci], carve_fg, {WHITE: GREY, GREY: GREY, DGREY: BLACK}.get(lit_fg, carve_bg) if carve_bg is None else carve_bg)
    if plinth:
        w = w_base // 2 + 2
        cv.hline(cx - w, cx + w - 1, base + 1, "▀", GREY)
        for j in range(w):
            cv.put(cx + j, base + 1, "▀", DGREY)


def ground(cv, row, c1=1, c2=80):
    """Worn paving the monuments stand on: a lit edge, then stone fading into the dark."""
    for c in range(c1, c2 + 1):
        cv.put(c, row, "▄", GREY if (c * 7) % 13 < 9 else DGREY)
        cv.put(c, row + 1, "▓▒▒░"[(c * 5) % 4], DGREY)
        if row + 2 <= cv.height:
            cv.put(c, row + 2, "░" if (c * 3) % 7 < 3 else " ", BLUE)
