"""The two earlier releases, behind the first captions (row 13 stays blank
for them). The intro lights each logo by fading its two inks in and out
together, the first to a middle grey and the second to a dark one:
"lantern" above in colour 2 with its name and its shading in colour 3,
"granite" below in colour 4 with its name and its shading in colour 5.
Backgrounds stay black (the intro flashes entry 0 only), so every tone is
made of the shading characters in the two inks.
"""

from canvas import *
import font

KIND = "screen"

# -- lantern: tall thin letters lit by a hanging lamp -------------------------

LANTERN_LEFT = 22
LAMP = 11                                   # the lamp's centre column


def lantern(cv, ink, deep):
    # the letters take the light from the lamp on their left: solid near
    # it, ▓ and ▒ further along the word; the shadows fall away from it
    ramp = [("█", ink, BLACK), ("▓", ink, BLACK), ("▒", ink, BLACK), ("▓", deep, BLACK)]
    look = font.Look(ramp, [0] * 20, (0, 0, 1), shadow=deep,
                     grain=lambda x, y: x // 28)
    w = font.carve(cv, LANTERN_LEFT, 2, "lantern", font.LOGO, look, spacing=2, tall=2)

    # the iron arm the lamp hangs from, along the top of the picture
    cv.hline(3, LANTERN_LEFT + w, 1, "─", deep)
    cv.put(2, 1, "╞", deep)
    cv.put(LAMP, 1, "┬", ink)
    cv.put(LAMP, 2, "│", ink)
    lamp = ["   ▄█▄   ",
            " ▄▄███▄▄ ",
            "▐█▀▀▀▀▀█▌",
            "▐█ ░▄░ █▌",
            "▐█░▓█▓░█▌",
            "▐█▒███▒█▌",
            "▐█▄▄▄▄▄█▌",
            " ▀▀███▀▀ ",
            "   ▀▀▀   "]
    top = 3
    body = {(LAMP - 4 + c, top + r) for r, line in enumerate(lamp)
            for c, ch in enumerate(line) if ch != " "}
    # the glow: a halo hugging the lamp, then a ring of motes
    for r in range(top - 1, top + len(lamp) + 1):
        for c in range(LAMP - 8, LAMP + 9):
            if (c, r) in body or r < 3:
                continue
            near = min(max(abs(c - bc) / 2, abs(r - br)) for bc, br in body)
            if near <= 0.5:
                cv.put(c, r, "░", deep)
            elif near <= 2 and (c + 2 * r) % 3 == 0:
                cv.put(c, r, "·", deep)
    cv.stamp(LAMP - 4, top, lamp, ink)
    cv.text(LANTERN_LEFT, 12, "l·a·n·t·e·r·n", deep)
    cv.text(LANTERN_LEFT + w - 31, 12, "a small light for a small scene", deep)


# -- granite: heavy letters cut from grained stone ----------------------------

GRANITE_LEFT = 9


def granite(cv, ink, deep):
    def grain(x, y):
        # flecks in the stone, fixed by position so the build is repeatable
        return 1 if (x * 7 + y * 5 + (x * y) % 3) % 13 == 0 else 0

    ramp = [("█", ink, BLACK), ("▓", ink, BLACK), ("▒", ink, BLACK), ("▓", deep, BLACK)]
    look = font.Look(ramp, [0], (0, 0, 1), shadow=deep, cast=(("░", deep),), grain=grain)
    w = font.carve(cv, GRANITE_LEFT, 14, "granite", font.GRAND, look, spacing=1)
    # the quarry floor the letters stand on, its edge chipped
    for c in range(3, 79):
        if cv.char(c, 24) == 32:
            cv.put(c, 24, "▀" if (c * 5) % 9 else "▄", deep)
    cv.text(GRANITE_LEFT, 25, "g·r·a·n·i·t·e", deep)
    cv.text(GRANITE_LEFT + w - 31, 25, "heavier, slower, still standing", deep)


def draw():
    cv = Canvas()
    lantern(cv, GREEN, CYAN)
    granite(cv, RED, MAGENTA)
    return cv
