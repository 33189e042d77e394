"""The show-mode entry list's backdrop: the same list window and
description band as the plain one (the one list routine serves both
modes: columns 30-53 of rows 5-9 and columns 4-75 of row 14 stay blank),
with the logo set in stone underneath. Drawn in the colours that survive
the show mode's dimmed palette."""

from canvas import *
import house
import PlainScreen2

KIND = "screen"


def draw():
    cv = PlainScreen2.draw()
    cv.fill(1, 16, 80, 25, " ", GREY, BLACK)
    w = 48
    house.logo(cv, 17, 17, "obelisk", house.STONE)
    house.monument(cv, 7, 16, 22, 4, 4, carving="≡○·")
    house.monument(cv, 74, 16, 22, 4, 4, carving="·○≡")
    house.ground(cv, 23)
    cv.fill(1, 1, 80, 3, " ", GREY, BLACK)
    cv.text(3, 2, "▓▒░", BLUE)
    cv.text(7, 2, "obelisk", WHITE)
    cv.text(15, 2, "issue one", GREY)
    house.rule(cv, 26, 56, 2, BLUE, "─", "", None)
    cv.text(58, 2, "pick an entry", CYAN)
    cv.text(72, 2, "░▒▓", BLUE)
    return cv
