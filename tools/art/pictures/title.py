"""The title logo shared by ShowScreen1 and ShowScreen2: the name in tall
block letters, carved entirely in colour 7 (the one ink the intro never
fades), and around it the decorations in colour 4, which the intro shows
in grey and then fades away."""

from canvas import *
import font

TOP = 3                                   # first row of the letters
LEFT = 17


def body(cv):
    """The letters: twice the logo face's height, carved in colour 7 only,
    so the carving is all in the characters: faces lit from the upper left
    are solid, right edges fall into ▓, lower edges wear into ▒ and ░."""
    style = font.Style([GREY])
    w = font.draw(cv, LEFT, TOP, "obelisk", font.BIG, style, tall=2)
    solid = 0xDB
    cells = {(c, r) for r in range(TOP, TOP + 10) for c in range(LEFT, LEFT + w)
             if cv.char(c, r) == solid}
    for c, r in cells:
        below = (c, r + 1) in cells
        right = (c + 1, r) in cells
        if not below and r == TOP + 9:
            cv.put(c, r, "▒" if c % 2 else "░", GREY)
        elif not below:
            cv.put(c, r, "▓", GREY)
        elif not right:
            cv.put(c, r, "▓", GREY)
    # the plinth line the letters stand on, with a mason's mark at its centre
    mid = LEFT + w // 2
    cv.hline(LEFT - 2, LEFT + w + 1, TOP + 10, "─", GREY)
    cv.text(mid - 2, TOP + 10, "─═♦═─", GREY)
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
        cv.put(c, TOP + 11, "░" if d < 26 else "·", RED)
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
