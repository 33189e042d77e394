"""The editorial: a tall page (80×43) opening the issue under the carved
name of the magazine, the text between two carved columns."""

import pages


def header(cv, art):
    pages.banner(cv, art, word="obelisk")


def draw(art):
    return pages.make_tall(art, header)
