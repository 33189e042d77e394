"""The show mode's end picture, revealed as the menu falls away; it stays
while the music fades, and then DOS writes its prompt from column 1 of
row 24 (rows 24 and 25 stay blank). It is seen first under the show
mode's dimmed palette and then under the default one, so it keeps to
colours 3 and 7-15, with blue (1) for the night.

Moonrise over the plateau: the great obelisk lit from the moon's side,
its shadow thrown across the ground, the carved name and the last words
of the issue."""

from canvas import *
import house

KIND = "screen"

MOON = ["  ▄▄▄▄▄▄  ",
        "▄██▓█████▄",
        "█▓███▓████",
        "▀████████▀",
        "  ▀▀▀▀▀▀  "]
# w white, s a sea (white over grey), t the terminator, d the dark limb
MOON_LIGHT = ["  wwwwtd  ",
              "wwwswwwttd",
              "wswwwsttdd",
              "wwwwwwttdd",
              "  wwwttd  "]


def draw():
    cv = Canvas()
    # the moon, its dark side to the right
    for r, (line, light) in enumerate(zip(MOON, MOON_LIGHT)):
        for c, (ch, key) in enumerate(zip(line, light)):
            if ch == " ":
                continue
            if key == "s":
                cv.put(4 + c, 2 + r, "▓", WHITE, GREY)
            elif key == "t":
                cv.put(4 + c, 2 + r, ch if ch in "▀▄" else "▓", GREY)
            elif key == "d":
                cv.put(4 + c, 2 + r, ch if ch in "▀▄" else "▒", DGREY)
            else:
                cv.put(4 + c, 2 + r, ch, WHITE)

    # the monuments and the ground, with the long shadow falling right
    house.monument(cv, 64, 1, 18, 6, 8, carving="○≡▲·♦≡·▼≡○·▲·≡")
    house.monument(cv, 75, 10, 18, 4, 4, carving="≡·○")
    house.monument(cv, 55, 13, 18, 2, 2)
    house.ground(cv, 20, depth=3)
    for r in (21, 22, 23):
        for c in range(60 + (r - 21) * 3, 81):
            cv.paint(c, r, BLUE)

    w = house.logo(cv, 5, 9, "obelisk", house.ICE)
    cv.text(5, 15, "issue one is over.", WHITE)
    cv.text(24, 15, "the stone stays.", GREY)
    cv.text(5, 16, "see you in issue two, carved when it is ready.", GREY)
    house.rule(cv, 5, 50, 17, BLUE, "─", "░▒", BLUE)
    cv.text(5, 18, "lumen · moth · wick · flint · slate", CYAN)
    cv.text(41, 18, "2026", DGREY)
    house.sky(cv, 1, 8, 14, 56, seed=11)
    house.signature(cv, 47, 19)
    return cv
