"""The house style of the issue: colour roles and the ornaments every
picture shares, so the whole magazine reads as one hand.

Colour scheme: stone greys (8, 7, 15) for the masonry, cyan (3, 11) for
light and lettering, blue (1, 9) for depth and the night. Texts stand on
black: white for what matters, light grey to read, cyan for keys and
marks, dark grey only for asides. Every scene is lit from the upper left:
logos, monuments and frames are brightest there and fall into shadow to
the lower right.
"""

from canvas import BLACK, BLUE, CYAN, GREY, DGREY, LBLUE, LCYAN, WHITE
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
ICE = font.Look(ICE_RAMP, [0, 0, 1, 1, 1, 3, 4, 4, 5, 6], (0, 0, 1), shadow=DGREY)
DEEP = font.Look(DEEP_RAMP, [0, 0, 1, 1, 2, 3, 3, 3, 4, 5], (0, 0, 1), shadow=DGREY)
STONE = font.Look(STONE_RAMP, [0, 0, 1, 1, 1, 1, 1, 2, 2, 3], (0, 0, 1), shadow=DGREY)


def logo(cv, col, row, text, look=ICE, face=font.LOGO, spacing=1):
    """A carved word; returns its width in cells (the shadow takes one more)."""
    return font.carve(cv, col, row, text, face, look, spacing)


def rule(cv, c1, c2, row, fg=DGREY, ch="─", ends="░▒▓", end_fg=None):
    """A rule that swells out of the shading characters at both ends."""
    cv.hline(c1, c2, row, ch, fg)
    end_fg = fg if end_fg is None else end_fg
    for k, e in enumerate(ends):
        cv.put(c1 + k, row, e, end_fg)
        cv.put(c2 - k, row, e, end_fg)


def signature(cv, col, row, fg=DGREY):
    """The artist's tag, as a scene artist signs a piece."""
    cv.text(col, row, "moth", fg)



# The stone of the monuments, light to dark: the lit face runs down this
# ramp from the pyramidion to the foot, the face in shadow down the second.
LIT_FACE = [("█", WHITE, BLACK), ("▓", WHITE, GREY), ("█", GREY, BLACK), ("░", DGREY, GREY),
            ("▒", DGREY, GREY), ("▓", DGREY, GREY)]
SHADE_FACE = [("█", DGREY, BLACK), ("▓", DGREY, BLACK), ("▒", DGREY, BLACK), ("░", DGREY, BLACK)]
# the same stone on black only, for the game's backdrop (no backgrounds there)
LIT_FLAT = [("█", WHITE, BLACK), ("█", WHITE, BLACK), ("█", GREY, BLACK), ("▓", GREY, BLACK),
            ("█", DGREY, BLACK), ("▓", DGREY, BLACK)]


def monument(cv, cx, top, base, w_top, w_base, carving="", tip=LCYAN, plinth=True, flat=False):
    """A standing obelisk. Its ridge runs between columns cx-1 and cx: the
    face left of it is lit from above and darkens towards the foot, the face
    right of it is in shadow. The shaft is w_top columns wide under the
    pyramidion and grows by half a column each side in its lower third when
    w_base is wider. `carving` is cut into the lit face below the
    pyramidion, one character a row, dark on grey. A `flat` monument uses
    no background colours."""
    lit_face = LIT_FLAT if flat else LIT_FACE
    half = max(1, w_top // 2)
    for k in range(half):                          # the pyramidion
        for j in range(k + 1):
            ch = "▄" if j == k else "█"
            cv.put(cx - 1 - j, top + k, ch, tip if k == 0 else WHITE)
            cv.put(cx + j, top + k, ch, DGREY)
    shaft = top + half
    n = base - shaft + 1
    for k in range(n):
        r = shaft + k
        f = k / max(1, n - 1)
        for j in range(half):
            step = int(f * 4.99) + (1 if j == half - 1 and half > 1 else 0)
            ch, fg, bg = lit_face[min(len(lit_face) - 1, step)]
            cv.put(cx - 1 - j, r, ch, fg, bg)
            ch, fg, bg = SHADE_FACE[min(len(SHADE_FACE) - 1, j + (1 if f > 0.7 else 0))]
            cv.put(cx + j, r, ch, fg, bg)
        if w_base > w_top and f > 0.66:
            cv.put(cx - 1 - half, r, "▐", lit_face[min(5, int(f * 4.99) + 1)][1])
            cv.put(cx + half, r, "▌", DGREY)
        ci = k - 1
        if 0 <= ci < len(carving) and carving[ci] != " " and not flat:
            cv.put(cx - 1, r, carving[ci], DGREY, GREY)
    if plinth:
        w = half + (2 if w_base > w_top else 1)
        for j in range(w):
            cv.put(cx - 1 - j, base + 1, "█" if j < w - 1 else "▐", GREY)
            cv.put(cx + j, base + 1, "█" if j < w - 1 else "▌", DGREY)


def ground(cv, row, c1=1, c2=80, depth=3):
    """The plateau the monuments stand on: a worn, lit edge on `row`, then
    stone fading into the dark over `depth` more rows."""
    for c in range(c1, c2 + 1):
        cv.put(c, row, "▄", GREY if (c * 7) % 11 < 8 else DGREY)
        for k, ch in enumerate("▓▒░"[:depth]):
            if row + 1 + k <= cv.height:
                cv.put(c, row + 1 + k, ch, DGREY)


def sky(cv, r1, r2, c1=1, c2=80, seed=7):
    """A few stars over the scene, only where the cells around are blank
    (never between words), placed by a fixed rule so the build repeats."""
    for r in range(r1, r2 + 1):
        for c in range(c1, c2 + 1):
            v = (c * 37 + r * 101 + seed * 13 + (c * r) % 7) % 97
            clear = all(cv.char(k, r) == 32 for k in range(max(1, c - 2), min(cv.width, c + 2) + 1))
            if clear and v < 4:
                cv.put(c, r, "·" if v < 2 else "∙" if v == 2 else "*", DGREY if v < 3 else BLUE)
