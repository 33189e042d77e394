"""The title logo shared by ShowScreen1 and ShowScreen2: the name in tall
block letters, carved entirely in colour 7 (the one ink the intro never
fades), and around it the decorations in colour 4, which the intro shows
in grey and then fades away."""

from canvas import *
import font

TOP = 3                                   # first row of the letters
LEFT = 17


def body(cv):
    """The letters: twice the logo face's height; the lit left faces solid,
    the right faces and the lower ends worn into shades, all colour 7."""
    style = font.Style([GREY], edge=("▓", GREY))
    w = font.draw(cv, LEFT, TOP, "obelisk", font.BIG, style, tall=2)
    # wear the lowest row of every stroke: the stone crumbles at its foot
    for c in range(LEFT, LEFT + w):
        if cv.char(c, TOP + 9) == 0xDB:
            cv.put(c, TOP + 9, "▓" if c % 2 else "▒", GREY)
    return w


def decorations(cv, w):
    """Shadow, horizon and sparks, all in colour 4."""
    # drop shadow: one cell right, half a row down, in the shading characters
    for r in range(TOP, TOP + 11):
        for c in range(LEFT, LEFT + w + 1):
            if cv.char(c, r) == BLANK_CHAR and (cv.char(c - 1, r) in SOLID or cv.char(c - 1, r - 1) in SOLID):
                cv.put(c, r, "░", RED)
    for c in range(8, 74):
        d = abs(c - 40)
        cv.put(c, TOP + 12, "▀" if d < 22 else "─", RED)
    for c in (8, 73):
        cv.put(c, TOP + 12, "·", RED)
    sparks = [(12, 2, "∙"), (70, 4, "·"), (9, 8, "·"), (72, 10, "∙"), (14, 12, "·"),
              (66, 1, "∙"), (40, 1, "·"), (5, 5, "·"), (76, 7, "·")]
    for c, r, ch in sparks:
        cv.put(c, r, ch, RED)
    # small monuments standing at either end of the horizon
    for cx in (11, 70):
        cv.put(cx, TOP + 7, "▄", RED)
        for r in range(TOP + 8, TOP + 12):
            cv.put(cx, r, "█", RED)
        cv.put(cx + 1, TOP + 11, "▓", RED)


BLANK_CHAR = 32
SOLID = {0xDB, 0xDF, 0xDC, 0xB2, 0xB1}
