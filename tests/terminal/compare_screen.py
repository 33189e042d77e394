#!/usr/bin/env python3
"""Compares what a tmux pane shows (capture-pane -p -e -N) with the cells the
headless front end snapped (NAME.cells: 80x25 character and attribute
bytes), colour by colour in the VGA's default palette.

    compare_screen.py EXPECTED.cells CAPTURE [--top N] [--left N] [--quiet]

Exit 0 when every cell matches, 1 with the differences otherwise. A blank
shows only its background and a full block only its foreground; a
blinking character may be in either half of its blink.
"""
import argparse
import re
import sys

# The PC's picture glyphs for the control range; 00h draws blank.
CONTROL_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"

# Mode 3's sixteen colours: the attribute palette and the DAC after a mode
# set, 6-bit components 0, 21, 42, 63 shown as 0, 85, 170, 255.
EGA = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170),
    (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255),
    (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255),
]

BLANKS = {" ", "\u00a0"}
SOLID = "\u2588"


def cp437(byte):
    if byte < 0x20:
        return CONTROL_GLYPHS[byte]
    if byte == 0x7F:
        return "\u2302"
    return bytes([byte]).decode("cp437")


SGR = re.compile(r"\x1b\[([0-9;]*)m")


def parse_capture(text):
    """Rows of (glyph, fg, bg) cells; colours as (r, g, b) or None for the
    terminal's default."""
    rows = []
    # tmux states a colour when it changes, also across line ends.
    fg = bg = None
    for line in text.split("\n"):
        cells = []
        pos = 0
        while pos < len(line):
            m = SGR.match(line, pos)
            if m:
                params = [int(p) if p else 0 for p in m.group(1).split(";")]
                i = 0
                while i < len(params):
                    p = params[i]
                    if p == 0:
                        fg = bg = None
                    elif p in (38, 48) and i + 1 < len(params) and params[i + 1] == 2:
                        colour = tuple(params[i + 2:i + 5])
                        if p == 38:
                            fg = colour
                        else:
                            bg = colour
                        i += 4
                    elif p in (38, 48) and i + 1 < len(params) and params[i + 1] == 5:
                        colour = ("index", params[i + 2])
                        if p == 38:
                            fg = colour
                        else:
                            bg = colour
                        i += 2
                    elif p == 39:
                        fg = None
                    elif p == 49:
                        bg = None
                    i += 1
                pos = m.end()
                continue
            cells.append((line[pos], fg, bg))
            pos += 1
        rows.append(cells)
    return rows


def compare(expected_cells, rows, top, left):
    problems = []
    for row in range(25):
        for column in range(80):
            at = (row * 80 + column) * 2
            ch, attr = expected_cells[at], expected_cells[at + 1]
            glyph = cp437(ch)
            fg, bg = EGA[attr & 0x0F], EGA[(attr >> 4) & 0x07]
            line = rows[top + row] if top + row < len(rows) else []
            got = line[left + column] if left + column < len(line) else (" ", None, None)
            got_glyph, got_fg, got_bg = got
            blank_ok = got_glyph in BLANKS and got_bg == bg
            if attr & 0x80 and blank_ok:
                continue  # the hidden half of a blink
            if glyph in BLANKS:
                ok = blank_ok
            elif glyph == SOLID:
                ok = got_glyph == SOLID and got_fg == fg
            else:
                ok = got_glyph == glyph and got_fg == fg and got_bg == bg
            if not ok:
                problems.append(
                    f"row {row} column {column}: expected {glyph!r} {fg} on {bg}, "
                    f"shown {got_glyph!r} {got_fg} on {got_bg}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("expected")
    parser.add_argument("capture")
    parser.add_argument("--top", type=int, default=0)
    parser.add_argument("--left", type=int, default=0)
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()
    with open(args.expected, "rb") as f:
        expected = f.read()
    if len(expected) != 4000:
        print(f"{args.expected}: {len(expected)} bytes, not 4000", file=sys.stderr)
        return 2
    with open(args.capture, encoding="utf-8", errors="replace") as f:
        rows = parse_capture(f.read())
    problems = compare(expected, rows, args.top, args.left)
    if problems and not args.quiet:
        print(f"{len(problems)} cells differ from {args.expected}:")
        for p in problems[:12]:
            print("  " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
