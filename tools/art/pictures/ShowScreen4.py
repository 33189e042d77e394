"""The show-mode main menu's backdrop.

The menu writes its labels into columns 62-74 of rows 8-14 (resting on row
11), recolours the play mark (character 16 at (14,9)), the stop mark
(character 254 at (34,9)) and the volume bar (columns 17-31 of row 9),
and the tick handler draws four VU meters into rows 15 and 16 (columns
16-62) with its own glyph in place of character 228, which this picture
therefore never uses. Until the first article the show mode keeps palette
entry 5 black and entries 1, 2 and 4 dimmed, so this picture is drawn in
3 and 7-15, with blue (1) only for depth.
"""

from canvas import *
import house

KIND = "screen"


def heading(cv):
    w = house.logo(cv, 3, 1, "obelisk", house.ICE)
    cv.put(53, 1, "▄", CYAN)
    cv.hline(54, 79, 1, "▄", BLUE)
    cv.vline(53, 2, 5, "█", CYAN)
    cv.vline(54, 2, 5, "▌", BLUE)
    cv.put(53, 2, "█", LCYAN)
    cv.text(56, 2, "issue one", WHITE)
    cv.text(56, 3, "the ascii magazine", GREY)
    cv.text(56, 4, "show mode · 2026", GREY)
    for c in range(53, 80):                         # the rule lit from the panel's corner
        d = c - 53
        cv.put(c, 6, "▀", LCYAN if d < 3 else CYAN if d < 12 else BLUE if d < 22 else DGREY)
    return w


def music_panel(cv):
    gradient_box(cv, 3, 8, 37, 10, [LCYAN, CYAN, BLUE, BLUE, DGREY], "single")
    cv.text(5, 8, " music ", LCYAN)
    cv.text(5, 9, "♫", CYAN)
    cv.text(7, 9, "vol", GREY)
    cv.put(14, 9, 16, DGREY)             # play mark
    cv.put(15, 9, "▐", BLUE)
    for c in range(17, 32):
        cv.put(c, 9, "-", CYAN)         # volume bar at rest
    cv.put(33, 9, "▌", BLUE)
    cv.put(34, 9, 254, DGREY)            # stop mark
    col = 4
    for key, what in (("p", "play"), ("s", "stop"), ("[ ]", "volume")):
        col = cv.text(col, 11, key, LCYAN) + 1
        col = cv.text(col, 11, what, GREY) + 2


def menu_frame(cv):
    # the bottom-left corner cells belong to the right meter of row 15,
    # which runs into the frame from the left
    gradient_box(cv, 61, 7, 75, 15, [LCYAN, CYAN, CYAN, BLUE, BLUE, DGREY], "double")
    cv.put(61, 15, " ")
    cv.put(62, 15, " ")
    cv.clear(62, 8, 74, 14)
    cv.text(63, 7, " sections ", LCYAN)
    cv.put(60, 11, "►", LCYAN)
    cv.put(76, 11, "◄", LCYAN)
    cv.text(77, 11, "▓▒░", BLUE)
    cv.text(64, 16, "↑↓", LCYAN)
    cv.text(67, 16, "enter", WHITE)
    cv.text(73, 16, "esc", CYAN)


def meters(cv):
    cv.clear(16, 15, 62, 16)
    cv.text(3, 15, "voices", GREY)
    cv.text(10, 15, "1·2", CYAN)
    cv.text(10, 16, "3·4", CYAN)
    cv.put(14, 15, "▐", BLUE)
    cv.put(14, 16, "▐", BLUE)
    cv.hline(14, 59, 14, "▄", BLUE)
    cv.hline(14, 63, 17, "▀", BLUE)
    for c in (26, 39, 52):                          # scale marks on the bed
        cv.put(c, 14, "▄", CYAN)
        cv.put(c, 17, "▀", CYAN)


def sections(cv):
    rows = [("intro", "the editorial, the crew, the keys, the greets"),
            ("artcles", "four on the craft of text-mode art"),
            ("reviews", "fourteen packs, each with a verdict")]
    for k, (what, says) in enumerate(rows):
        cv.put(16, 19 + k, "■", CYAN)
        cv.text(18, 19 + k, what, WHITE)
        cv.text(26, 19 + k, says, GREY)


def draw():
    cv = Canvas()
    heading(cv)
    music_panel(cv)
    menu_frame(cv)
    meters(cv)
    house.monument(cv, 7, 18, 21, 2, 2)
    house.monument(cv, 11, 20, 21, 2, 2)
    house.monument(cv, 74, 19, 21, 2, 2)
    house.ground(cv, 23, depth=2)
    sections(cv)
    house.signature(cv, 66, 21)
    return cv
