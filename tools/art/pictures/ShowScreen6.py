"""The show mode's end picture, revealed as the menu falls away; it stays
while the music fades, and then DOS writes its prompt from column 1 of
row 24 (rows 24 and 25 stay blank)."""

from canvas import *
import house

KIND = "screen"


def draw():
    cv = Canvas()
    house.monument(cv, 40, 1, 17, 6, 8, carving="≡○▲·♦≡·▼≡○·▲")
    house.ground(cv, 18)
    house.logo(cv, 3, 5, "obe", house.ICE)
    house.logo(cv, 53, 5, "lisk", house.ICE)
    cv.text(3, 11, "issue one is over.", WHITE)
    cv.text(3, 12, "the stone stays.", GREY)
    cv.text(53, 11, "see you in issue two,", WHITE)
    cv.text(53, 12, "carved when it is ready.", GREY)
    cv.centre(21, "lumen · moth · wick · flint · slate", CYAN)
    cv.centre(22, "the makers of lantern and granite · 2026", DGREY)
    house.signature(cv, 75, 22)
    return cv
