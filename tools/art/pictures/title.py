"""The title logo shared by ShowScreen1 and ShowScreen2: the name in the
large face, carved entirely in colour 7 (the one ink the intro never
fades), and around it the decorations in colour 4, which the intro shows
in dark grey and then fades away.

One ink cannot grow brighter, so the carving is in the characters: every
stroke is solid where it faces the light (top and left) and ▓ where it
turns away (bottom and right). In colour 4 the letters throw a drop shadow
and a longer cast shadow on the ground, so in the flash the name stands
out of the stone; when colour 4 goes, the chiselled letters remain.
"""

from canvas import *
import font

TOP = 2                                   # first row of the letters
LEFT = 6
SPACING = 2

BODY = font.Look([("█", GREY, BLACK), ("▓", GREY, BLACK), ("▒", GREY, BLACK)], [0], (0, 0, 1))
SHADOWED = font.Look(BODY.ramp, BODY.levels, BODY.bevel, shadow=RED,
                     cast=(("▒", RED), ("░", RED)))


def width():
    return font.width_of("obelisk", font.GRAND, SPACING)


def body(cv, look=BODY):
    """The letters and the plinth line under them, colour 7 only."""
    w = font.carve(cv, LEFT, TOP, "obelisk", font.GRAND, look, SPACING)
    mid = LEFT + w // 2
    cv.hline(LEFT - 2, LEFT + w + 1, TOP + 12, "─", GREY)
    cv.text(LEFT - 4, TOP + 12, "─═", GREY)
    cv.text(LEFT + w + 2, TOP + 12, "═─", GREY)
    cv.text(mid - 3, TOP + 12, "═╡♦╞═", GREY)
    return w


def decorations(cv, w):
    """Shadows (drawn with the body, see SHADOWED), the ground under the
    plinth and the night's sparks, all in colour 4."""
    # the ground: shading that thins out towards both ends
    for c in range(3, 79):
        d = min(c - 3, 78 - c)
        ch = "▒" if d > 24 else "░" if d > 8 else "·" if d % 2 == 0 else " "
        cv.put(c, TOP + 13, ch, RED)
    sparks = [(3, 1, "·"), (14, 1, "∙"), (31, 1, "·"), (58, 1, "∙"), (77, 1, "·"),
              (69, 1, "·"), (45, 1, "·"), (2, 5, "∙"), (79, 4, "·"), (4, 10, "·"),
              (79, 11, "∙"), (9, 18, "·"), (71, 18, "·"), (22, 21, "∙"), (58, 22, "·"),
              (40, 23, "·"), (5, 23, "∙"), (76, 22, "∙")]
    for c, r, ch in sparks:
        if cv.char(c, r) == 32:
            cv.put(c, r, ch, RED)
