"""The title picture that appears in the white flash: the logo body in
colour 7, its shadows and the decorations in colour 4, and on row 16 the
name spelled one letter per cell in colours 1, 2, 3 and 5. The intro fades
entry 4 away first, then entries 3, 1, 2 and 5 one by one, so the letters
of the name go out in that order, leaving the logo as ShowScreen2 shows it."""

from canvas import *
import title

KIND = "screen"

# one ink per letter; each ink's letters vanish together
NAME = [("o", BLUE), ("b", GREEN), ("e", CYAN), ("l", MAGENTA),
        ("i", BLUE), ("s", GREEN), ("k", CYAN)]


def draw():
    cv = Canvas()
    w = title.body(cv, title.SHADOWED)
    title.decorations(cv, w)
    col = 41 - len(NAME)
    for k, (ch, ink) in enumerate(NAME):
        cv.put(col + 2 * k, 16, ch, ink)
    return cv
