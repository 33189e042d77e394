"""The plain main menu's backdrop: the monument, the logo, and a frame in
which the menu labels slide (columns 62-74, rows 8-14, kept blank; the
label at rest sits on row 11 in light cyan, moving ones in cyan)."""

from canvas import *
import house

KIND = "screen"


def draw():
    cv = Canvas()
    house.monument(cv, 9, 2, 21, 4, 6, carving="○≡▲·♦≡·▼≡○·▲")
    house.ground(cv, 22)
    house.logo(cv, 18, 1, "obelisk", house.ICE)
    cv.text(18, 7, "issue one", GREY)
    cv.text(28, 7, "·", CYAN)
    cv.text(30, 7, "the ascii magazine", DGREY)

    # the menu frame
    box(cv, 60, 7, 76, 15, "double", BLUE)
    gradient_box(cv, 60, 7, 76, 15, [LCYAN, CYAN, BLUE, BLUE, DGREY], "double")
    cv.text(64, 7, " menu ", LCYAN)
    cv.clear(61, 8, 75, 14)
    cv.put(60, 11, "►", LCYAN)
    cv.put(76, 11, "◄", LCYAN)
    cv.text(62, 16, "↑↓", LCYAN)
    cv.text(65, 16, "choose", GREY)
    cv.text(62, 17, "enter", LCYAN)
    cv.text(68, 17, "opens", GREY)
    cv.text(62, 18, "esc", LCYAN)
    cv.text(66, 18, "leaves", GREY)

    # words of welcome under the logo
    house.small(cv, 18, 10, "issue 01", (WHITE, GREY, DGREY))
    house.rule(cv, 18, 56, 14, BLUE, "─", "░▒", BLUE)
    lines = [
        ("stone, light and", GREY),
        ("eighty columns of it.", GREY),
        ("", GREY),
        ("four intro pages, four articles", DGREY),
        ("on the craft, fourteen pack reviews.", DGREY),
    ]
    for k, (s, fg) in enumerate(lines):
        cv.text(18, 15 + k, s, fg)
    cv.text(40, 16, "plain mode", CYAN)
    house.signature(cv, 75, 24)
    cv.text(18, 24, "the makers of lantern and granite", DGREY)
    return cv
