"""The two earlier releases, behind the first captions (row 13 stays blank
for them). The intro lights each logo by fading its inks in and out:
"lantern" above in colour 2 with its name in colour 3, "granite" below in
colour 4 with its name in colour 5. Each logo is drawn in its one ink
only, its texture made of the shading characters."""

from canvas import *
import font

KIND = "screen"


def lantern(cv, ink, name_ink):
    # thin, airy letters with a hanging lamp: a light for a small scene
    style = font.Style([ink], full="█", edge=("▓", ink))
    w = font.draw(cv, 14, 4, "lantern", font.BIG, style)
    for c in range(14, 14 + w):
        if cv.char(c, 8) == 0xDB:
            cv.put(c, 8, "▒", ink)
    # the lamp on its hook, left of the word
    cv.stamp(5, 2, [" ┌┐ ",
                    "▄██▄",
                    "█░░█",
                    "█░░█",
                    "▀██▀",
                    " ▀▀ "], ink)
    cv.vline(6, 1, 1, "│", ink)
    cv.hline(6, 78, 1, "─", ink)
    cv.put(6, 1, "┌", ink)
    cv.text(14, 10, "l · a · n · t · e · r · n", name_ink)
    cv.text(44, 10, "a small light for a small scene", name_ink)


def granite(cv, ink, name_ink):
    # heavy, grained letters: granite was heavier and slower
    style = font.Style([ink], full="▓█▓█▒█", texture=lambda x, r: (x * 3 + r * 5) % 6)
    w = font.draw(cv, 66 - 52, 16, "granite", font.BIG, style)
    for r in range(16, 21):
        cv.text(68, r, "▒▓█"[: 3] if r % 2 else "▓█▒", ink)
        cv.text(5, r, "▓▒░" if r % 2 else "▒░ ", ink)
    cv.hline(5, 78, 22, "▀", ink)
    cv.text(14, 24, "g · r · a · n · i · t · e", name_ink)
    cv.text(44, 24, "heavier, slower, still standing", name_ink)


def draw():
    cv = Canvas()
    lantern(cv, GREEN, CYAN)
    granite(cv, RED, MAGENTA)
    return cv
