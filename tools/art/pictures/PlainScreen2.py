"""The plain entry list's backdrop. The program writes the five-row list
window into columns 30-53 of rows 5-9 (the highlighted entry on row 7) and
the entry's description, centred, into columns 4-75 of row 14; both areas
are blank here and framed."""

from canvas import *
import house

KIND = "screen"


def draw():
    cv = Canvas()
    # title strip
    house.small(cv, 3, 1, "obelisk", (WHITE, LCYAN, CYAN))
    cv.text(33, 2, "issue one", GREY)
    house.rule(cv, 43, 78, 2, BLUE, "─", "", None)
    cv.text(60, 1, "choose an entry", DGREY)

    # the list frame
    gradient_box(cv, 28, 4, 55, 10, [LCYAN, CYAN, BLUE, BLUE, DGREY], "single")
    cv.clear(29, 5, 54, 9)
    cv.put(27, 7, "►", LCYAN)
    cv.put(56, 7, "◄", LCYAN)
    cv.text(31, 4, " entries ", CYAN)
    for r, ch in ((5, "░"), (6, "▒"), (7, "▓"), (8, "▒"), (9, "░")):
        cv.text(22, r, ch * 4, BLUE)
        cv.text(58, r, ch * 4, BLUE)
    cv.text(10, 7, "↑↓ move", GREY)
    cv.put(10, 7, "↑", LCYAN)
    cv.put(11, 7, "↓", LCYAN)
    cv.text(64, 6, "enter", LCYAN)
    cv.text(70, 6, "reads", GREY)
    cv.text(64, 8, "esc", LCYAN)
    cv.text(68, 8, "to menu", GREY)

    # the description band
    for c in range(1, 81):
        d = abs(c - 40)
        fg = LCYAN if d < 6 else CYAN if d < 16 else BLUE if d < 30 else DGREY
        cv.put(c, 13, "▄", fg)
        cv.put(c, 15, "▀", fg)
    cv.text(1, 14, "▓▒░", BLUE)
    cv.clear(4, 14, 75, 14)
    cv.text(77, 14, "░▒▓", BLUE)

    # a field of monuments under the list
    house.monument(cv, 9, 16, 22, 4, 4, tip=CYAN)
    house.monument(cv, 71, 17, 22, 4, 4, tip=CYAN)
    house.ground(cv, 23)
    cv.text(25, 20, "four · four · fourteen", DGREY)
    cv.text(25, 21, "read slowly, the stone keeps", DGREY)
    house.signature(cv, 75, 21)
    return cv
