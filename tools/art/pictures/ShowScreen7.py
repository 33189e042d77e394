"""The hidden prompt: a sealed stone with a slot for a word of seven
letters. DOS echoes what is typed from column 28 of row 16 (the slot,
columns 28-34, and the cursor cell after it stay blank). The word itself
appears nowhere."""

from canvas import *
import font
import house

KIND = "screen"


def draw():
    cv = Canvas()
    # the door: a heavy stone slab between two monuments, its edge worn
    # from ▓ to ░, lit a little from the upper left
    house.monument(cv, 9, 2, 22, 4, 6, carving="○≡▲·♦≡·▼≡○·")
    house.monument(cv, 73, 2, 22, 4, 6, carving="·≡○▼·≡♦·▲≡○")
    c1, r1, c2, r2 = 17, 3, 64, 21
    for r in range(r1, r2 + 1):
        for c in range(c1, c2 + 1):
            edge = min(c - c1, c2 - c, (r - r1) * 2, (r2 - r) * 2)
            lit = (c - c1) + (r - r1) * 2 < (c2 - c) + (r2 - r) * 2
            if edge < 4:
                cv.put(c, r, "▓▒░░"[edge], GREY if lit and edge < 2 else DGREY)
    house.ground(cv, 23)
    w = font.width_of("speak", font.LOGO)
    house.logo(cv, 41 - (w + 1) // 2, 5, "speak", house.STONE)
    for c, r, ch in ((20, 5, "○"), (61, 5, "○"), (20, 19, "≡"), (61, 19, "≡")):
        cv.put(c, r, ch, DGREY)
    cv.centre(12, "seven letters open the stone", WHITE, left=c1, right=c2)
    cv.centre(13, "a wrong word closes it again", GREY, left=c1, right=c2)
    # the slot the word is spoken into
    cv.text(23, 16, "░▒►", CYAN)
    cv.fill(26, 15, 37, 17, " ", GREY, BLACK)
    cv.hline(26, 37, 15, "▄", DGREY)
    cv.hline(26, 37, 17, "▀", GREY)
    cv.put(26, 16, "▐", DGREY)
    cv.put(37, 16, "▌", GREY)
    cv.clear(27, 16, 36, 16)
    cv.text(40, 16, "enter", LCYAN)
    cv.text(46, 16, "to speak", GREY)
    cv.centre(19, "·  ○  ≡  ▲  ·  ♦  ·  ▼  ≡  ○  ·", DGREY, left=c1, right=c2)
    return cv
