"""Staff and contacts: a tall page (80×43). The header carves "staff" in
stone; the text runs between two tall monuments with the crew's marks cut
into them."""

from canvas import *
import house
import pages

def header(cv, art):
    pages.banner(cv, art, word="staff", look=house.STONE)


def draw(art):
    return pages.make_tall(art, header, ("≡○·▲≡·○", "○·≡▼·≡○"))
