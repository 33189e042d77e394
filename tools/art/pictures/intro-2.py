"""Staff and contacts: a tall page (80×43); the header is the crew's row
of stones, one monument for each of the five, the text between two
carved columns."""

from canvas import *
import house
import pages

CREW = ["lumen", "moth", "wick", "flint", "slate"]


def header(cv, art):
    house.logo(cv, 2, 1, "staff", house.STONE)
    col = 43
    for k, who in enumerate(CREW):
        h = 5 - (k % 2)
        house.monument(cv, col + 1, 6 - h, 4, 2, 2, tip=LCYAN if k % 2 == 0 else CYAN, plinth=False)
        cv.text(col - 1, 5, who, LCYAN if k % 2 == 0 else CYAN)
        col += 7
    cv.text(2, 6, "▀" * 78, BLUE)
    for c in range(1, 81):
        d = abs(c - 20)
        cv.put(c, 6, "▀", WHITE if d < 4 else GREY if d < 12 else BLUE if d < 40 else DGREY)
    cv.text(78, 1, "02", CYAN)


def draw(art):
    return pages.make_tall(art, header, ("≡○·▲≡·○", "○·≡▼·≡○"))
