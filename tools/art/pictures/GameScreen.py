"""The hidden block game's backdrop, stored as bare cells. The game draws
the well (columns 35-54, rows 5-20) inside a frame in columns 34 and 55,
the level, lines and score from column 27 of rows 9-11 after our labels
(columns 22-25), and the next piece under the label of row 14: at columns
24-31 of rows 16-19 in text mode, at 22-29 of rows 15-18 in the graphics
mode, so the label sits above both. In the graphics mode the backdrop is typed cell by cell through the
BIOS teletype: no background colours (they would not show) and no
control characters (bell, backspace, line feed, carriage return: the
glyphs •, ◘, ◙ and ♪)."""

from canvas import *
import font
import house

KIND = "raw"

# the carved look on black only: the shading characters mix with black
ICE_FLAT = font.Look([("█", WHITE, BLACK), ("█", LCYAN, BLACK), ("▓", LCYAN, BLACK), ("█", CYAN, BLACK),
                      ("▓", CYAN, BLACK), ("▒", CYAN, BLACK), ("▓", BLUE, BLACK)],
                     [0, 0, 1, 1, 1, 2, 3, 3, 3, 4], (0, 0, 1), shadow=DGREY)


def well(cv):
    # stone sides lit from the left, an open mouth at the top, a heavy floor
    for r in range(5, 21):
        cv.put(34, r, "█", WHITE if r < 9 else GREY)
        cv.put(55, r, "█", DGREY)
        cv.put(56, r, "▓" if r < 14 else "▒", DGREY)
    cv.put(34, 4, "▄", WHITE)
    cv.put(55, 4, "▄", DGREY)
    cv.put(56, 4, "▄", DGREY)
    cv.hline(34, 44, 21, "█", GREY)
    cv.hline(45, 56, 21, "█", DGREY)
    cv.put(33, 21, "▐", GREY)
    cv.put(57, 21, "▌", DGREY)
    cv.hline(33, 57, 22, "▀", DGREY)
    for c in range(58, 66):                          # its shadow on the floor
        cv.put(c, 22, "▀" if c < 62 else "·", BLUE)
    cv.clear(35, 5, 54, 20)


def tally(cv):
    # a plate open towards the well, where the numbers may run on
    cv.put(19, 7, "┌", LCYAN)
    cv.hline(20, 32, 7, "─", CYAN)
    cv.text(21, 7, " tally ", LCYAN)
    cv.vline(19, 8, 11, "│", BLUE)
    cv.put(19, 12, "└", BLUE)
    cv.hline(20, 32, 12, "─", BLUE)
    for r, label in ((9, "lvl"), (10, "lns"), (11, "pts")):
        cv.text(22, r, label, GREY)
        cv.put(25, r, ":", CYAN)
    cv.clear(27, 9, 33, 11)
    cv.text(21, 14, "next stone:", LCYAN)
    cv.clear(22, 15, 31, 19)
    cv.hline(21, 31, 20, "▀", BLUE)
    cv.put(20, 20, "▀", CYAN)


def legend(cv):
    cv.text(60, 7, "carving", LCYAN)
    cv.hline(60, 78, 8, "─", BLUE)
    keys = [("← →", "shift"), ("↑ spc", "turn"), ("enter", "drop"),
            ("↓", "lower"), ("esc", "give up")]
    for k, (key, what) in enumerate(keys):
        cv.text(60, 9 + k, key, WHITE)
        cv.text(67, 9 + k, what, GREY)
    cv.hline(60, 78, 15, "─", BLUE)
    for k, line in enumerate(["fill a row of the", "well and it breaks",
                              "away. four at once", "count the most."]):
        cv.text(60, 16 + k, line, GREY)


def draw():
    cv = Canvas()
    # the name, carved over the well's mouth: its top row runs off the screen
    w = font.width_of("stones", font.LOGO)
    font.carve(cv, 45 - w // 2, 0, "stones", font.LOGO, ICE_FLAT)
    well(cv)
    tally(cv)
    legend(cv)
    house.monument(cv, 8, 6, 21, 4, 6, flat=True)
    house.monument(cv, 14, 15, 21, 2, 2, flat=True)
    cv.hline(1, 19, 23, "▀", DGREY)
    cv.text(3, 24, "a game found behind the stone", DGREY)
    house.signature(cv, 75, 24)
    return cv
