"""The title logo alone, in colour 7: the backdrop of the later captions.
The program writes the subtitle on row 17 (from column 29, colour 3) and
types the captions on row 19; both rows stay blank."""

from canvas import Canvas
import title

KIND = "screen"


def draw():
    cv = Canvas()
    title.body(cv)
    return cv
