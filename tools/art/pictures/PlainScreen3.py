"""The plain mode's end picture. The program leaves it on the screen and
puts the cursor at column 1, row 24, where DOS writes its prompt: rows 24
and 25 stay blank, so the scene ends on the plateau's last shading.

Night over the plateau: the carved name between two tall monuments, the
crew on a stone tablet, the boards to call, and the stars."""

from canvas import *
import house

KIND = "screen"


def draw():
    cv = Canvas()
    # the two tall monuments and a smaller pair behind them
    house.monument(cv, 7, 2, 18, 4, 6, carving="○≡▲·♦≡·▼≡○·▲·")
    house.monument(cv, 75, 4, 18, 4, 6, carving="≡○▲·≡♦·○≡·")
    house.monument(cv, 13, 12, 18, 2, 2)
    house.monument(cv, 69, 13, 18, 2, 2)
    house.ground(cv, 20)

    w = house.logo(cv, 18, 2, "obelisk", house.ICE)
    left, right = 18, 18 + w
    for c in range(left - 2, right + 3):           # the lit rule the name stands on
        d = abs(c - (left + right) // 2)
        cv.put(c, 8, "▀", LCYAN if d < 5 else CYAN if d < 13 else BLUE)
    cv.centre(9, "issue one  ·  thanks for reading", GREY, left=left, right=right)

    # the crew, cut into a tablet
    gradient_box(cv, 17, 10, 64, 13, [WHITE, GREY, GREY, DGREY, DGREY], "single")
    cv.text(19, 10, " the crew ", WHITE)
    crew = [("lumen", "words"), ("moth", "art"), ("wick", "code"),
            ("flint", "music"), ("slate", "reviews")]
    col = 20
    for who, what in crew:
        cv.text(col, 11, who, LCYAN)
        cv.text(col, 12, what, GREY)
        col += 9

    cv.centre(15, "stay in text mode.", WHITE, left=left, right=right)
    cv.centre(17, "call the basalt vault · lamplight · the quarry", GREY, left=17, right=64)
    cv.centre(18, "packs, letters and bug reports welcome", GREY, left=17, right=64)
    house.sky(cv, 1, 19, 16, 66, seed=3)
    house.signature(cv, 62, 19)
    return cv
