"""The plain mode's end picture. The program leaves it on the screen and
puts the cursor at column 1, row 24, where DOS writes its prompt: rows 24
and 25 stay blank."""

from canvas import *
import house

KIND = "screen"


def draw():
    cv = Canvas()
    house.monument(cv, 6, 2, 19, 4, 6, carving="≡○▲·≡♦·○≡")
    house.monument(cv, 76, 4, 19, 4, 4, carving="·≡○·▼≡·")
    house.ground(cv, 20)
    w = house.logo(cv, 17, 2, "obelisk", house.ICE)
    cv.centre(8, "issue one  ·  thanks for reading", GREY, left=17, right=17 + w - 1)
    house.rule(cv, 17, 17 + w - 1, 9, BLUE, "─", "░▒", BLUE)
    crew = [("lumen", "words"), ("moth", "art"), ("wick", "code"),
            ("flint", "music"), ("slate", "reviews")]
    col = 18
    for who, what in crew:
        cv.text(col, 11, who, LCYAN)
        cv.text(col, 12, what, DGREY)
        col += len(who) + 5 if len(who) > len(what) else len(what) + 5
    cv.centre(14, "stay in text mode.", WHITE, left=17, right=17 + w - 1)
    cv.centre(16, "the basalt vault · lamplight · the quarry", DGREY, left=17, right=17 + w - 1)
    cv.centre(17, "send packs, letters and bug reports to the boards", DGREY, left=17, right=17 + w - 1)
    house.signature(cv, 61, 18)
    return cv
