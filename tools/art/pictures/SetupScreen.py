"""The sound setup's backdrop, behind all five pages. The setup writes the
page digit at (9,9) and its pick list into columns 27-50 from row 15 (at
most rows 15-22), in colours 4 and 5, which it repaints teal and dark
blue and fades between pages; this picture uses neither colour, so only
the list fades."""

from canvas import *
import font
import house

KIND = "screen"


def heading(cv):
    w = house.logo(cv, 3, 1, "setup", house.ICE)
    pc1 = 3 + w + 3
    cv.put(pc1, 1, "▄", CYAN)
    cv.hline(pc1 + 1, 79, 1, "▄", BLUE)
    cv.vline(pc1, 2, 5, "█", CYAN)
    cv.vline(pc1 + 1, 2, 5, "▌", BLUE)
    cv.put(pc1, 2, "█", LCYAN)
    cv.text(pc1 + 3, 2, "sound", WHITE)
    cv.text(79 - 8, 2, "issue one", CYAN)
    cv.text(pc1 + 3, 3, "the music needs a sound card.", GREY)
    cv.text(pc1 + 3, 4, "asked once, kept in", GREY)
    cv.text(pc1 + 3 + 20, 4, "SOUND.CFG", WHITE)
    cv.text(pc1 + 3, 5, "delete it to be asked again.", GREY)
    for c in range(pc1, 80):
        d = c - pc1
        cv.put(c, 6, "▀", LCYAN if d < 3 else CYAN if d < 12 else BLUE if d < 30 else DGREY)


def pages(cv):
    # the page plate: its digit cell stays blank for the setup
    gradient_box(cv, 6, 8, 12, 10, [LCYAN, CYAN, BLUE, DGREY], "double")
    cv.clear(7, 9, 11, 9)
    cv.text(3, 9, "pg", GREY)
    cv.text(14, 9, "of 5", GREY)
    col = 22
    for n, what in (("1", "card"), ("2", "port"), ("3", "irq"), ("4", "dma"), ("5", "rate")):
        cv.text(col, 9, n, LCYAN)
        cv.text(col + 2, 9, what, GREY)
        if n != "5":
            cv.text(col + 3 + len(what), 9, "·", BLUE)
        col += len(what) + 6
    cv.text(22, 10, "a card of none skips pages 2 to 5", DGREY)


def list_frame(cv):
    gradient_box(cv, 25, 13, 52, 23, [LCYAN, CYAN, BLUE, BLUE, DGREY], "single")
    cv.text(28, 13, " choose ", LCYAN)
    cv.clear(26, 14, 51, 22)
    for r in range(15, 23):                         # fluting down both sides
        cv.put(23, r, "▒" if r % 2 else "░", BLUE)
        cv.put(54, r, "▒" if r % 2 else "░", BLUE)
    cv.text(58, 15, "↑↓", LCYAN)
    cv.text(61, 15, "move", GREY)
    cv.text(58, 17, "enter", LCYAN)
    cv.text(64, 17, "or", DGREY)
    cv.text(67, 17, "F1", LCYAN)
    cv.text(58, 18, "takes it", GREY)
    cv.text(58, 21, "none plays", GREY)
    cv.text(58, 22, "silently", GREY)


def draw():
    cv = Canvas()
    heading(cv)
    pages(cv)
    list_frame(cv)
    house.monument(cv, 11, 12, 21, 4, 6, carving="♪≡♫·≡")
    house.monument(cv, 73, 19, 21, 2, 2)
    house.ground(cv, 23, depth=1)
    cv.fill(25, 23, 52, 24, " ", GREY, BLACK)
    gradient_box(cv, 25, 13, 52, 23, [LCYAN, CYAN, BLUE, BLUE, DGREY], "single")
    cv.text(28, 13, " choose ", LCYAN)
    cv.centre(25, "obelisk issue one · sound setup", DGREY)
    return cv
