"""The plain entry list's backdrop. The program writes the five-row list
window into columns 30-53 of rows 5-9 (the highlighted entry on row 7) and
the entry's description, centred, into columns 4-75 of row 14; both areas
are blank here and framed. Under them the carved name stands on the
plateau between two monuments."""

from canvas import *
import house

KIND = "screen"


def header(cv, right_text):
    """Row 2: the issue's strip, the same on both list backdrops."""
    cv.text(1, 2, "▓▒░", BLUE)
    cv.text(5, 2, "obelisk", WHITE)
    cv.text(13, 2, "·", CYAN)
    cv.text(15, 2, "issue one", GREY)
    start = 77 - len(right_text)
    house.rule(cv, 26, start - 2, 2, BLUE, "─", "", None)
    cv.text(start, 2, right_text, CYAN)
    cv.text(78, 2, "░▒▓", BLUE)


def list_frame(cv):
    gradient_box(cv, 28, 4, 55, 10, [LCYAN, CYAN, BLUE, BLUE, DGREY], "single")
    cv.text(31, 4, " entries ", LCYAN)
    cv.clear(29, 5, 54, 9)
    # beams leading the eye to the highlighted row
    cv.text(20, 7, "░░▒▒▓▓█", BLUE)
    cv.put(27, 7, "►", LCYAN)
    cv.put(56, 7, "◄", LCYAN)
    cv.text(57, 7, "█▓▓▒▒░░", BLUE)
    for r, w in ((6, 3), (8, 3)):
        cv.text(27 - w, r, "·" * w, DGREY)
        cv.text(57, r, "·" * w, DGREY)
    cv.text(7, 6, "↑↓", LCYAN)
    cv.text(10, 6, "move", GREY)
    cv.text(66, 6, "enter", LCYAN)
    cv.text(72, 6, "reads", GREY)
    cv.text(66, 8, "esc", LCYAN)
    cv.text(70, 8, "goes back", GREY)


def description_band(cv):
    for c in range(1, 81):
        d = abs(c - 40)
        fg = LCYAN if d < 6 else CYAN if d < 16 else BLUE if d < 30 else DGREY
        cv.put(c, 13, "▄", fg)
        cv.put(c, 15, "▀", fg)
    cv.text(1, 14, "▓▒░", BLUE)
    cv.clear(4, 14, 75, 14)
    cv.text(78, 14, "░▒▓", BLUE)


def scene(cv, look):
    house.monument(cv, 8, 16, 22, 4, 4, carving="○≡▲·≡")
    house.monument(cv, 74, 16, 22, 4, 4, carving="≡·▼≡○")
    house.monument(cv, 14, 19, 22, 2, 2)
    house.monument(cv, 68, 19, 22, 2, 2)
    house.logo(cv, 18, 17, "obelisk", look)
    house.ground(cv, 24, depth=1)


def draw():
    cv = Canvas()
    header(cv, "choose an entry")
    list_frame(cv)
    description_band(cv)
    scene(cv, house.ICE)
    return cv
