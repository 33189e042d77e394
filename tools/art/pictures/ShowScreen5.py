"""The show-mode entry list's backdrop: the same list window and
description band as the plain one (the one list routine serves both
modes: columns 30-53 of rows 5-9 and columns 4-75 of row 14 stay blank),
with the name carved in stone underneath. Drawn in the colours that
survive the show mode's dimmed palette (3, 7-15, blue for depth)."""

from canvas import *
import house
import PlainScreen2

KIND = "screen"


def draw():
    cv = Canvas()
    PlainScreen2.header(cv, "pick an entry")
    PlainScreen2.list_frame(cv)
    PlainScreen2.description_band(cv)
    PlainScreen2.scene(cv, house.STONE)
    return cv
