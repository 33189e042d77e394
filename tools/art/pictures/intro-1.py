"""The editorial: a tall page (80×43) opening the issue under the full
logo, the text between two carved columns."""

from canvas import *
import house
import pages


def header(cv, art):
    house.logo(cv, 2, 1, "obelisk", house.ICE)
    cv.text(53, 1, "▄" * 27, BLUE)
    cv.text(54, 2, art.title, WHITE)
    for k, s in enumerate(pages.wrap(art.description, 26)[:3]):
        cv.text(54, 3 + k, s, GREY if k == 0 else DGREY)
    cv.text(74, 2, "01/04", CYAN)
    for c in range(1, 81):
        d = abs(c - 26)
        cv.put(c, 6, "▀", LCYAN if d < 4 else CYAN if d < 12 else BLUE if d < 30 else DGREY)


def draw(art):
    return pages.make_tall(art, header)
