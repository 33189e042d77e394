"""The hidden prompt: a sealed stone with a slot for a word of seven
letters. DOS echoes what is typed from column 28 of row 16 (the slot,
columns 28-34, and the cursor cell after it stay blank). The word itself
appears nowhere."""

from canvas import *
import house

KIND = "screen"


def draw():
    cv = Canvas()
    # the door: a heavy stone slab framed by two monuments
    house.monument(cv, 12, 2, 22, 4, 6, carving="○≡▲·♦≡·▼≡○·")
    house.monument(cv, 70, 2, 22, 4, 6, carving="·≡○▼·≡♦·▲≡○")
    for r in range(5, 22):
        for c in range(20, 62):
            edge = min(c - 20, 61 - c, r - 5, 21 - r)
            ch = "▓" if edge == 0 else "▒" if edge == 1 else "░" if edge < 4 else " "
            if ch != " ":
                cv.put(c, r, ch, DGREY)
    house.ground(cv, 23)
    house.small(cv, 28, 8, "speak", (WHITE, GREY, DGREY))
    cv.centre(12, "seven letters open the stone", GREY, left=20, right=61)
    cv.centre(13, "a wrong word closes it again", DGREY, left=20, right=61)
    cv.text(25, 16, "►", LCYAN)
    cv.fill(26, 15, 37, 17, " ", GREY, BLACK)
    cv.hline(26, 37, 15, "▄", DGREY)
    cv.hline(26, 37, 17, "▀", DGREY)
    cv.put(26, 16, "▐", DGREY)
    cv.put(37, 16, "▌", DGREY)
    cv.clear(27, 16, 36, 16)
    cv.text(40, 16, "enter", CYAN)
    cv.text(46, 16, "to speak", DGREY)
    return cv
