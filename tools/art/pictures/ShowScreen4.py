"""The show-mode main menu's backdrop.

The menu writes its labels into columns 62-74 of rows 8-14 (resting on row
11), recolours the play mark (character 16 at (14,9)), the stop mark
(character 254 at (34,9)) and the volume bar (columns 17-31 of row 9),
and the tick handler draws four VU meters into rows 15 and 16 (columns
16-62). Until the first article the show mode keeps palette entry 5 black
and entries 1, 2 and 4 dimmed, so this picture is drawn in 3, 6 and 7-15,
with blue (1) only for depth.
"""

from canvas import *
import house

KIND = "screen"


def music_panel(cv):
    gradient_box(cv, 3, 8, 37, 10, [LCYAN, CYAN, BLUE, BLUE, DGREY], "single")
    cv.text(5, 8, " music ", LCYAN)
    cv.text(5, 9, "♫", CYAN)
    cv.text(7, 9, "vol", DGREY)
    cv.put(14, 9, 16, DGREY)             # play mark
    cv.put(15, 9, "▐", DGREY)
    for c in range(17, 32):
        cv.put(c, 9, "-", CYAN)         # volume bar at rest
    cv.put(33, 9, "▌", DGREY)
    cv.put(34, 9, 254, DGREY)            # stop mark
    cv.text(4, 11, "p", LCYAN)
    cv.text(6, 11, "play", DGREY)
    cv.text(11, 11, "s", LCYAN)
    cv.text(13, 11, "stop", DGREY)
    cv.text(18, 11, "[ ]", LCYAN)
    cv.text(22, 11, "volume", DGREY)


def menu_frame(cv):
    # the bottom-left corner cell belongs to the right meter of row 15,
    # which runs into the frame from the left
    colours = [LCYAN, CYAN, CYAN, BLUE, BLUE, DGREY]
    gradient_box(cv, 61, 7, 75, 15, colours, "double")
    cv.put(61, 15, " ")
    cv.clear(62, 8, 74, 14)
    cv.text(64, 7, " sections ", LCYAN)
    cv.put(76, 11, "◄", LCYAN)
    cv.put(60, 11, "►", LCYAN)
    cv.text(64, 16, "↑↓", LCYAN)
    cv.text(67, 16, "enter", LCYAN)
    cv.text(73, 16, "esc", CYAN)


def meters(cv):
    cv.clear(16, 15, 62, 16)
    cv.text(4, 15, "voices", DGREY)
    cv.text(11, 15, "1·2", CYAN)
    cv.text(4, 16, "      ", DGREY)
    cv.text(11, 16, "3·4", CYAN)
    cv.text(14, 15, "▐", BLUE)
    cv.text(14, 16, "▐", BLUE)
    cv.text(14, 17, "▀", BLUE)
    cv.hline(15, 63, 17, "▀", BLUE)
    cv.hline(15, 59, 14, "▄", BLUE)
    cv.put(14, 14, "▄", BLUE)


def draw():
    cv = Canvas()
    w = house.logo(cv, 3, 1, "obelisk", house.ICE)
    cv.text(54, 2, "issue one", WHITE)
    cv.text(54, 3, "the ascii magazine", GREY)
    cv.text(54, 4, "show mode", CYAN)
    house.dots(cv, 54, 78, 5, DGREY, "·  ")
    music_panel(cv)
    menu_frame(cv)
    meters(cv)
    # the field of monuments under it all
    house.monument(cv, 6, 18, 22, 4, 4, carving="○≡·")
    house.monument(cv, 75, 19, 22, 4, 4, carving="≡·")
    house.ground(cv, 23)
    cv.text(18, 19, "intro", WHITE)
    cv.text(24, 19, "the editorial, the crew, the keys, the greets", GREY)
    cv.text(18, 20, "artcles", WHITE)
    cv.text(26, 20, "four on the craft of text-mode art", GREY)
    cv.text(18, 21, "reviews", WHITE)
    cv.text(26, 21, "fourteen packs, each with a verdict", GREY)
    house.signature(cv, 66, 21)
    return cv
