"""The hidden block game's backdrop, stored as bare cells. The game draws
the well (columns 35-54, rows 5-20) inside a frame in columns 34 and 55,
the level, lines and score from column 27 of rows 9-11 after our labels
(columns 22-25), and the next piece under the label of row 15: at columns
24-31 of rows 16-19 in text mode, at 22-29 of rows 15-18 in the graphics
mode. In the graphics mode the backdrop is typed cell by cell through the
BIOS teletype: no background colours (they would not show) and no
control characters (bell, backspace, line feed, carriage return)."""

from canvas import *
import house

KIND = "raw"


def draw():
    cv = Canvas()
    # the well: stone sides, a heavy floor
    for r in range(4, 21):
        cv.put(34, r, "▐" if r > 4 else "▄", GREY)
        cv.put(55, r, "▌" if r > 4 else "▄", DGREY)
        cv.put(33, r, "░", DGREY)
        cv.put(56, r, "▒", DGREY)
    cv.hline(33, 56, 21, "▀", GREY)
    cv.hline(34, 55, 21, "▀", GREY)
    cv.put(56, 21, "▀", DGREY)
    cv.clear(35, 4, 54, 20)
    cv.hline(33, 56, 22, "░", DGREY)

    # title
    house.small(cv, 34, 1, "stones", (WHITE, LCYAN, CYAN))

    # the score plate
    cv.text(20, 7, "┌", CYAN)
    cv.hline(21, 32, 7, "─", BLUE)
    cv.text(22, 7, "tally", CYAN)
    cv.text(22, 9, "lvl", GREY)
    cv.text(22, 10, "lns", GREY)
    cv.text(22, 11, "pts", GREY)
    for r in (9, 10, 11):
        cv.put(25, r, ":", DGREY)
    cv.text(20, 12, "└", BLUE)
    cv.hline(21, 32, 12, "─", BLUE)
    cv.vline(20, 8, 11, "│", BLUE)
    cv.clear(27, 9, 33, 11)

    # the next piece
    cv.text(21, 15, "next stone:", CYAN)
    cv.clear(22, 16, 31, 19)
    cv.hline(21, 32, 20, "▀", BLUE)

    # the key legend
    keys = [("← →", "shift"), ("↑ spc", "turn"), ("↓", "lower"),
            ("enter", "drop"), ("esc", "give up")]
    cv.text(60, 7, "carving", CYAN)
    cv.hline(60, 77, 8, "─", BLUE)
    for k, (key, what) in enumerate(keys):
        cv.text(60, 9 + k, key, LCYAN)
        cv.text(67, 9 + k, what, GREY)
    cv.text(60, 15, "fill a row of the", DGREY)
    cv.text(60, 16, "well and it breaks", DGREY)
    cv.text(60, 17, "away. four at once", DGREY)
    cv.text(60, 18, "count the most.", DGREY)

    house.monument(cv, 8, 6, 21, 4, 6, flat=True)
    cv.text(3, 24, "a game found behind the stone", DGREY)
    house.signature(cv, 75, 24)
    return cv
