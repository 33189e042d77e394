"""The plain main menu's backdrop: the monument, the carved name, a tablet
saying what each section holds, and the frame in which the menu labels
slide (columns 62-74, rows 8-14, kept blank; the label at rest sits on row
11 in light cyan, moving ones in cyan)."""

from canvas import *
import house

KIND = "screen"


def draw():
    cv = Canvas()
    house.monument(cv, 8, 2, 20, 4, 6, carving="○≡▲·♦≡·▼≡○·▲·≡")
    house.monument(cv, 14, 14, 20, 2, 2)
    house.ground(cv, 22)

    w = house.logo(cv, 19, 1, "obelisk", house.ICE)
    for c in range(18, 58):                        # the lit rule under the name
        d = c - 18
        cv.put(c, 7, "▀", LCYAN if d < 4 else CYAN if d < 14 else BLUE if d < 32 else DGREY)
    cv.text(19, 8, "issue one", WHITE)
    cv.text(29, 8, "·", CYAN)
    cv.text(31, 8, "the ascii magazine · 2026", GREY)

    # the tablet: what each section holds
    gradient_box(cv, 18, 10, 56, 16, [LCYAN, CYAN, BLUE, BLUE, DGREY], "single")
    cv.text(20, 10, " plain mode ", LCYAN)
    rows = [("intro", "editorial, crew, the keys"),
            ("artcles", "four on the craft"),
            ("reviews", "fourteen packs, judged"),
            ("leave", "back to the prompt")]
    for k, (what, says) in enumerate(rows):
        cv.put(20, 11 + k, "■", CYAN)
        cv.text(22, 11 + k, what, WHITE)
        cv.text(30, 11 + k, says, GREY)
    cv.text(20, 15, "stone, light and eighty columns", DGREY)

    # the menu frame
    gradient_box(cv, 60, 7, 76, 15, [LCYAN, CYAN, BLUE, BLUE, DGREY], "double")
    cv.text(64, 7, " menu ", LCYAN)
    cv.clear(61, 8, 75, 14)
    cv.put(60, 11, "►", LCYAN)
    cv.put(76, 11, "◄", LCYAN)
    cv.text(77, 11, "▓▒░", BLUE)
    cv.text(62, 17, "↑↓", LCYAN)
    cv.text(65, 17, "choose", GREY)
    cv.text(62, 18, "enter", LCYAN)
    cv.text(68, 18, "opens", GREY)
    cv.text(62, 19, "esc", LCYAN)
    cv.text(66, 19, "leaves", GREY)

    house.sky(cv, 1, 20, 18, 80, seed=5)
    cv.clear(61, 8, 75, 14)
    cv.text(19, 25, "by the makers of lantern and granite", DGREY)
    house.signature(cv, 76, 25)
    return cv
