"""The sound setup's backdrop, behind all five pages. The setup writes the
page digit at (9,9) and its pick list into columns 27-50 from row 15 (at
most rows 15-22), in colours 4 and 5, which it repaints teal and dark
blue and fades between pages; this picture uses neither colour, so only
the list fades."""

from canvas import *
import house

KIND = "screen"


def draw():
    cv = Canvas()
    house.small(cv, 4, 2, "sound", (WHITE, LCYAN, CYAN))
    cv.text(4, 5, "obelisk · issue one", DGREY)
    house.logo(cv, 32, 1, "setup", house.ICE)
    house.monument(cv, 75, 1, 5, 2, 2, plinth=False)
    house.rule(cv, 1, 80, 7, BLUE, "▀", "", None)

    # the page plate: "page [n] of five"
    box(cv, 6, 8, 12, 10, "double", CYAN)
    cv.clear(7, 9, 11, 9)
    cv.text(3, 9, "pg", DGREY)
    cv.text(14, 9, "of 5", DGREY)
    steps = [("1", "card"), ("2", "port"), ("3", "irq"), ("4", "dma"), ("5", "rate")]
    col = 22
    for n, what in steps:
        cv.text(col, 9, n, LCYAN)
        cv.text(col + 2, 9, what, GREY)
        col += len(what) + 5
    cv.text(22, 10, "a card of none skips pages 2 to 5", DGREY)
    cv.text(3, 12, "this runs once: your choice is kept in SOUND.CFG.", GREY)
    cv.text(3, 13, "delete that file to be asked again.", DGREY)

    # the list frame
    gradient_box(cv, 25, 14, 52, 23, [LCYAN, CYAN, BLUE, BLUE, DGREY], "single")
    cv.clear(26, 15, 51, 22)
    cv.text(28, 14, " choose ", LCYAN)
    for r, ch in ((16, "░"), (17, "▒"), (18, "▓"), (19, "▓"), (20, "▒"), (21, "░")):
        cv.text(19, r, ch * 4, BLUE)
        cv.text(55, r, ch * 4, BLUE)
    cv.text(58, 16, "↑↓", LCYAN)
    cv.text(61, 16, "move", GREY)
    cv.text(58, 18, "enter", LCYAN)
    cv.text(64, 18, "or", DGREY)
    cv.text(67, 18, "F1", LCYAN)
    cv.text(58, 19, "takes it", GREY)
    house.monument(cv, 8, 15, 22, 4, 4, carving="♪≡♫·")
    house.ground(cv, 24, 1, 80)
    cv.fill(1, 24, 80, 25, " ", GREY, BLACK)
    cv.hline(1, 80, 24, "▀", DGREY)
    cv.centre(25, "obelisk issue one · the music needs a card; none plays silently", DGREY)
    return cv
