"""What the program relies on in each picture, checked on every build:
sizes, the blank areas it writes into, the marks it recolours, and the
palette entries the show mode and the setup fade (colours 1-5 act as inks
there, so a picture may use them only in the roles given)."""

from canvas import BLANK


class RuleError(ValueError):
    pass


# (c1, r1, c2, r2) areas that must hold blanks.
BLANK_AREAS = {
    "PlainScreen1": [(62, 8, 74, 14)],
    "PlainScreen2": [(30, 5, 53, 9), (4, 14, 75, 14)],
    "ShowScreen5": [(30, 5, 53, 9), (4, 14, 75, 14)],
    "ViewerFrame": [(64, 1, 80, 2), (1, 7, 3, 7), (5, 7, 7, 7), (10, 7, 14, 7), (1, 8, 80, 24)],
    "ShowScreen2": [(1, 17, 80, 17), (1, 19, 80, 19)],
    "ShowScreen3": [(1, 13, 80, 13)],
    # menu labels; VU meters (row 15: 17-34 and 44-61, row 16: 16-33 and 45-62)
    "ShowScreen4": [(62, 8, 74, 14), (16, 15, 62, 16)],
    "ShowScreen7": [(28, 16, 35, 16)],
    "SetupScreen": [(9, 9, 9, 9), (27, 15, 50, 22)],
    # the well, the three numbers, the preview in both video modes
    "GameScreen": [(35, 5, 54, 20), (27, 9, 33, 11), (22, 15, 31, 19)],
    "PlainScreen3": [(1, 24, 80, 25)],
    "ShowScreen6": [(1, 24, 80, 25)],
}

# Glyph colours each show picture may use (blank cells do not count).
INKS = {
    "ShowScreen1": {7, 4, 1, 2, 3, 5},
    "ShowScreen2": {7},
    "ShowScreen3": {2, 3, 4, 5},
}

# Teletype output acts on these instead of drawing them (bell, backspace,
# line feed, carriage return), and the game draws its backdrop through it.
TELETYPE_CONTROLS = {7, 8, 10, 13}


def _need(ok, name, what):
    if not ok:
        raise RuleError(f"{name}: {what}")


def check_picture(name, cv):
    _need((cv.width, cv.height) == (80, 25), name, f"size {cv.width}x{cv.height}, want 80x25")
    _need(all(a < 128 for a in cv.attrs), name, "uses the blink bit")
    for c1, r1, c2, r2 in BLANK_AREAS.get(name, []):
        _need(cv.is_blank(c1, r1, c2, r2), name, f"columns {c1}-{c2}, rows {r1}-{r2} must be blank")
    if name in INKS:
        for r in range(1, 26):
            for c in range(1, 81):
                ch, a = cv.get(c, r)
                _need(a >> 4 == 0, name, f"background colour at ({c},{r}): the intro flashes entry 0 only")
                if ch != BLANK:
                    _need(a & 15 in INKS[name], name, f"colour {a & 15} at ({c},{r}) is no ink of this picture")
    if name == "ShowScreen1":
        letters = [cv.get(c, 16) for c in range(1, 81) if cv.char(c, 16) != BLANK]
        _need(letters and all(a & 15 in (1, 2, 3, 5) for _, a in letters), name,
              "row 16 must spell the name in colours 1, 2, 3, 5")
    if name == "ShowScreen4":
        _need(cv.get(14, 9) == (16, 8), name, "play mark: character 16 in dark grey at (14,9)")
        _need(cv.get(34, 9) == (254, 8), name, "stop mark: character 254 in dark grey at (34,9)")
        _need(all(cv.get(c, 9) == (ord("-"), 3) for c in range(17, 32)), name,
              "volume bar: 15 '-' in colour 3 at columns 17-31 of row 9")
    if name == "SetupScreen":
        used = cv.colours_used()
        _need(not used & {4, 5}, name, "colours 4 and 5 belong to the setup's list")
    if name == "GameScreen":
        _need(all(a >> 4 == 0 for a in cv.attrs), name, "backgrounds do not show in the graphics mode")
        _need(not set(cv.chars) & TELETYPE_CONTROLS, name, "teletype control character in the backdrop")
        for r in range(5, 21):
            _need(cv.char(34, r) != BLANK and cv.char(55, r) != BLANK, name, f"well frame missing on row {r}")


def check_page(name, cv, lines):
    _need(cv.width == 80 and cv.height == lines, name, f"{cv.width}x{cv.height}, want 80x{lines}")
    _need(all(a < 128 for a in cv.attrs), name, "uses the blink bit")
