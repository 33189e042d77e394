"""The article page template: six lines of banner, the body, two lines of
footer, exactly as many lines as the catalogue gives the page.

The body keeps the writer's lines as they are (at most 72 columns, set from
column 5); markup only changes how a line is drawn, never its width, so what
the writer measured is what the reader sees.
"""

from canvas import *
import house

BODY_COL = 5
BODY_WIDTH = 72


class PageError(ValueError):
    pass


def body_line(cv, row, line, accent):
    """Draw one body line with its markup. `accent` is the section's light colour pair."""
    light, mid = accent
    if line.startswith("## "):
        cv.text(BODY_COL, row, "▐█", mid)
        end = cv.text(BODY_COL + 3, row, line[3:], WHITE)
        if end + 1 <= 76:
            cv.hline(end + 1, 76, row, "─", BLUE)
    elif line.startswith("> "):
        cv.put(BODY_COL, row, "▌", mid)
        cv.text(BODY_COL + 2, row, line[2:], light)
    elif line.startswith("* "):
        cv.put(BODY_COL, row, "■", light)
        cv.text(BODY_COL + 2, row, line[2:], GREY)
    elif line.startswith("VERDICT:"):
        rest = line[len("VERDICT:"):]
        cv.fill(BODY_COL - 1, row, BODY_COL + BODY_WIDTH, row, " ", WHITE, BLUE)
        cv.text(BODY_COL, row, "VERDICT:", light, BLUE)
        cv.text(BODY_COL + 8, row, rest, WHITE, BLUE)
        cv.put(BODY_COL - 2, row, "▐", BLUE)
        cv.put(BODY_COL + BODY_WIDTH + 1, row, "▌", BLUE)
    elif line.startswith("    "):
        cv.text(BODY_COL, row, line, WHITE)
    else:
        cv.text(BODY_COL, row, line, GREY)


def check_body(name, lines, room):
    if len(lines) > room:
        raise PageError(f"{name}: body has {len(lines)} lines, the page has room for {room}")
    for k, line in enumerate(lines, 1):
        if len(line) > BODY_WIDTH:
            raise PageError(f"{name}: body line {k} is {len(line)} columns wide (max {BODY_WIDTH})")


def fill_body(cv, first_row, lines, room, accent, ornament=None):
    for k, line in enumerate(lines):
        body_line(cv, first_row + k, line, accent)
    spare = room - len(lines)
    if spare >= 3 and ornament:
        ornament(cv, first_row + len(lines) + 1, spare - 1)
