"""The article viewer's frame: a header with the logo and the author and
title fields, the page indicator row, the 17-row window and a key legend.

The program writes the author at (65,1) and the title at (65,2) in white,
the page indicator into row 7, columns 1-14 (columns 4 and 8-9 stay ours),
and the article into rows 8-24. A long author or title runs on into
columns 1-14 of the next row: that corner is an empty recess, so the
run-on text lands on black.
"""

from canvas import *
import house

KIND = "screen"


def draw():
    cv = Canvas()
    # the recess at the top left that catches run-on author and title text
    cv.hline(1, 14, 1, "▄", DGREY)
    cv.clear(1, 2, 14, 3)
    cv.hline(1, 14, 4, "▀", DGREY)
    cv.text(2, 5, "▓▒░", DGREY)
    cv.text(5, 5, "no.01", CYAN)
    cv.text(11, 5, "░▒▓", DGREY)

    house.logo(cv, 15, 1, "obelisk", house.ICE)

    # the author and title fields, with markers pointing into them
    cv.put(63, 1, "►", LCYAN)
    cv.put(63, 2, "►", CYAN)
    cv.clear(64, 1, 80, 2)
    for c in range(62, 81):                 # a ledge under the fields, lit at the markers
        d = c - 62
        cv.put(c, 3, "▀", LCYAN if d < 2 else CYAN if d < 6 else BLUE if d < 12 else DGREY)
    cv.text(63, 4, "the ascii magazine", GREY)
    cv.text(63, 5, "issue one", WHITE)
    cv.text(73, 5, "·", CYAN)
    cv.text(75, 5, "2026", CYAN)

    # row 6: the window's top edge, lit in the middle
    for c in range(1, 81):
        d = abs(c - 40)
        fg = LCYAN if d < 8 else CYAN if d < 20 else BLUE if d < 32 else DGREY
        cv.put(c, 6, "▄", fg)

    # row 7: the page indicator (columns 1-14) then a rule to the edge
    cv.clear(1, 7, 14, 7)
    cv.text(16, 7, "«", CYAN)
    cv.text(18, 7, "last line · length · read", DGREY)
    cv.hline(44, 76, 7, "─", BLUE)
    cv.text(77, 7, "░▒▓", BLUE)

    cv.clear(1, 8, 80, 24)

    # row 25: the key legend
    for c in range(1, 81):
        cv.put(c, 25, " ", GREY, BLACK)
    col = cv.text(1, 25, "▓▒░", BLUE)
    legend = [("↑↓", "line"), ("pgup pgdn", "page"), ("home end", "top/end"),
              ("esc", "back to the list")]
    for k, (keys, what) in enumerate(legend):
        if k:
            col = cv.text(col + 1, 25, "·", BLUE) + 1
        col = cv.text(col + 1, 25, keys, LCYAN)
        col = cv.text(col + 1, 25, what, GREY)
    cv.text(78, 25, "░▒▓", BLUE)
    return cv
