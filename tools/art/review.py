"""Preview PNGs of every picture with what the program draws over it, so
the blank areas can be judged with their real contents: menu labels, entry
lists, page indicator, author and title, VU meters, setup lists, the game.

    python3 review.py OUTDIR [NAME ...]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from canvas import *
import preview

SAMPLE_TITLES = ["the four shades", "the 80x25 canvas", "anatomy of a pack", "letters"]


def over_menu(cv):
    cv.text(62, 11, ". ..intro.. .", LCYAN, BLACK)
    cv.text(62, 13, "   artcles   ", CYAN, BLACK)


def over_list(cv):
    rows = [(5, ".(", "01", "editorial", ")."), (6, ".(", "02", "staff & contacts", ")."),
            (7, "((", "03", "how to read", "))"), (8, ".(", "04", "greetings", ").")]
    for r, a, n, t, b in rows:
        hi = r == 7
        cv.text(30, r, a, LCYAN, BLACK)
        cv.text(32, r, n, WHITE if hi else GREY, BLACK)
        cv.text(34, r, t.rjust(18, "·"), WHITE if hi else GREY, BLACK)
        cv.text(52, r, b, LCYAN, BLACK)
    d = "the keys: main menu, entry lists, the article viewer and plain mode"
    cv.text(41 - len(d) // 2, 14, d, WHITE, BLACK)


def over_viewer(cv):
    cv.text(65, 1, "by moth/obelisk", WHITE, BLACK)
    cv.text(65, 2, "anatomy of a pack", WHITE, BLACK)   # 17: runs on
    cv.text(1, 3, "k", WHITE, BLACK)
    cv.text(1, 7, "017", LCYAN, BLACK)
    cv.text(5, 7, "067", LCYAN, BLACK)
    cv.text(10, 7, " 25 %", CYAN, BLACK)


def over_show4(cv):
    over_menu(cv)
    cv.put(14, 9, chr(16) and "►", LGREEN, BLACK)
    cv.put(34, 9, "■", RED, BLACK)
    for k in range(15):
        cv.put(17 + k, 9, "─" if k < 11 else "-", LCYAN if k < 11 else CYAN, BLACK)
    for c1, n, row, grow in ((17, 12, 15, 1), (61, 7, 15, -1), (16, 16, 16, 1), (62, 9, 16, -1)):
        for k in range(n):
            cv.put(c1 + grow * k, row, "Σ", BLUE, BLACK)


def over_setup(cv):
    cv.text(9, 9, "1", LCYAN, BLACK)
    items = ["          None          ", "      Sound Blasta      ", "Sound Blasta Two.Zer0one",
             "    Sound Blasta Pro    ", "    Sound Blasta 16!    ", "   Gravis  Ultras0und   "]
    for k, s in enumerate(items):
        cv.text(27, 15 + k, s, RED, MAGENTA if k == 1 else BLACK)


def over_game(cv):
    import random
    rnd = random.Random(3)
    for r in range(14, 21):
        for c in range(1, 11):
            if rnd.random() < 0.6:
                cv.text(2 * c + 33, r, "██", CYAN, BLACK)
    cv.text(27, 9, "3", WHITE, BLACK)
    cv.text(27, 10, "27", WHITE, BLACK)
    cv.text(27, 11, "4180", WHITE, BLACK)
    for r, s in enumerate(["  ████  ", "  ██    ", "  ██    ", "        "]):
        cv.text(24, 16 + r, s, GREY, BLACK)


def over_prompt(cv):
    cv.text(28, 16, "secret", GREY, BLACK)


OVERLAYS = {
    "PlainScreen1": over_menu, "PlainScreen2": over_list, "ShowScreen5": over_list,
    "ViewerFrame": over_viewer, "ShowScreen4": over_show4, "SetupScreen": over_setup,
    "GameScreen": over_game, "ShowScreen7": over_prompt,
}

# Palette states of the show mode's intro (6-bit DAC values).
G = preview.dac6
PALETTES = {
    "ShowScreen1": {4: G((19, 19, 19)), 1: G((0, 38, 38)), 2: G((0, 38, 38)), 5: G((0, 38, 38))},
    "ShowScreen3": {2: G((38, 38, 38)), 3: G((19, 19, 19)), 4: G((38, 38, 38)), 5: G((19, 19, 19))},
    "ShowScreen4": {1: G((0, 0, 32)), 2: G((0, 32, 0)), 4: G((32, 0, 0)), 3: G((0, 38, 38)), 5: (0, 0, 0)},
    "ShowScreen5": {1: G((0, 0, 32)), 2: G((0, 32, 0)), 4: G((32, 0, 0)), 3: G((0, 38, 38)), 5: (0, 0, 0)},
    "ShowScreen7": {1: G((0, 0, 32)), 2: G((0, 32, 0)), 4: G((32, 0, 0)), 3: G((0, 38, 38)), 5: (0, 0, 0)},
    "ShowScreen6": {1: G((0, 0, 32)), 2: G((0, 32, 0)), 4: G((32, 0, 0)), 3: G((0, 38, 38)), 5: (0, 0, 0)},
    "SetupScreen": {4: G((0, 38, 38)), 5: G((0, 0, 38))},
}


def review(outdir, names=None):
    import build
    os.makedirs(outdir, exist_ok=True)
    for name, cv in build.render_all(names):
        preview.canvas_png(cv, os.path.join(outdir, name + ".png"))
        over = OVERLAYS.get(name)
        pal = PALETTES.get(name)
        if over or pal:
            shown = Canvas.from_cells(cv.cells(), cv.width)
            if over:
                over(shown)
            preview.canvas_png(shown, os.path.join(outdir, name + "-live.png"), pal)


if __name__ == "__main__":
    review(sys.argv[1], sys.argv[2:] or None)
