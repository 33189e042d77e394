"""The twenty article pages: one template, three section banners.

Each banner is six lines: the section's word in the logo face with the
entry's title, author and description on a panel beside it. Each section
has its own light and layout (intro: ice, word left; craft: stone, word
right; packs: deep blue, word left with the review number), under one
hand: same faces, same rules, same panel.
"""

from canvas import *
import font
import house
import page

SECTIONS = {
    #        word     logo colours  accent (light, mid)  word on the left?
    "intro": ("intro", house.ICE, (LCYAN, CYAN), True),
    "arti":  ("craft", house.STONE, (WHITE, GREY), False),
    "packs": ("packs", house.DEEP, (LCYAN, LBLUE), True),
}
COUNT = {"intro": 4, "arti": 4, "packs": 14}


def wrap(text, width):
    words, lines, cur = text.split(), [], ""
    for w in words:
        if cur and len(cur) + 1 + len(w) > width:
            lines.append(cur)
            cur = w
        else:
            cur = (cur + " " + w).strip()
    if cur:
        lines.append(cur)
    return lines


def verdict_score(art):
    """The mark out of ten of a review's VERDICT line, if it gives one."""
    import re
    for line in art.body:
        if line.startswith("VERDICT:"):
            m = re.search(r"\b(\d+)/10\b", line)
            if m and 0 <= int(m.group(1)) <= 10:
                return int(m.group(1))
    return None


def banner(cv, art, word=None, look=None):
    """Rows 1-6: the carved section word (its shadow falls into row 6),
    beside it a panel with the title, the entry's number or the review's
    mark, and the description, over a rule lit from the word's side. A
    page may carve another word, in another look."""
    section_word, section_look, (light, mid), left = SECTIONS[art.tag]
    word, look = word or section_word, look or section_look
    w = font.width_of(word, font.LOGO)
    if left:
        wc, pc1, pc2 = 3, 3 + w + 3, 79
    else:
        wc, pc1, pc2 = 80 - w - 2, 2, 80 - w - 5
    # the rule on row 6, from the panel's corner away from the word
    for c in range(pc1, pc2 + 1):
        d = c - pc1 if left else pc2 - c
        cv.put(c, 6, "▀", light if d < 3 else mid if d < 12 else BLUE if d < 30 else DGREY)
    house.logo(cv, wc, 1, word, look)

    # the panel: a lit corner, a top edge, a spine
    cv.put(pc1, 1, "▄", mid)
    cv.hline(pc1 + 1, pc2, 1, "▄", BLUE)
    cv.vline(pc1, 2, 5, "█", mid)
    cv.vline(pc1 + 1, 2, 5, "▌", BLUE)
    cv.put(pc1, 2, "█", light)
    cv.text(pc1 + 3, 2, art.title, WHITE)
    desc = wrap(art.description, pc2 - pc1 - 3)
    if len(desc) > 3:
        raise ValueError(f"{art.name}: the description needs {len(desc)} lines of the banner's 3")
    for k, s in enumerate(desc):
        cv.text(pc1 + 3, 3 + k, s, GREY)
    score = verdict_score(art)
    if score is None:
        tag = f"{art.number:02d}/{COUNT[art.tag]:02d}"
        cv.text(pc2 - len(tag) + 1, 2, tag, mid)
    else:
        # a review's mark, as a bar of ten stones
        cv.text(pc2 - 9, 2, "■" * score, light)
        cv.text(pc2 - 9 + score, 2, "·" * (10 - score), DGREY)


def footer(cv, art, row):
    word, colours, (light, mid), left = SECTIONS[art.tag]
    house.rule(cv, 3, 78, row, BLUE, "─", "░▒", BLUE)
    cv.text(35, row, " ■ ■ ■ ", mid)
    s = f"{art.author} · obelisk 01 · {word} {art.number} of {COUNT[art.tag]} · end of page"
    cv.centre(row + 1, s, DGREY)


def ornament(cv, row, lines):
    """Spare lines at the end of a short text: a small row of monuments."""
    cv.centre(row + lines // 2, "·  ▄  ·  ▄▄  ·  ▄  ·", DGREY)


def rails(cv, first, last, art):
    """Thin rails down both margins frame the text as one column of stone;
    they branch where a subheading's rule meets them."""
    light, mid = SECTIONS[art.tag][2]
    for r in range(first, last + 1):
        cv.put(2, r, "│", BLUE)
        cv.put(79, r, "│", BLUE)
    for k, line in enumerate(art.body):
        if line.startswith("## "):
            cv.put(2, first + k, "├", mid)
            cv.put(3, first + k, "─", BLUE)
            cv.put(79, first + k, "┤", BLUE)
            cv.hline(77, 78, first + k, "─", BLUE)


def make(art, lines):
    cv = Canvas(80, lines)
    room = lines - 8
    page.check_body(art.name, art.body, room)
    banner(cv, art)
    rails(cv, 7, lines - 2, art)
    page.fill_body(cv, 7, art.body, room, SECTIONS[art.tag][2], ornament)
    footer(cv, art, lines - 1)
    return cv


# -- the two tall pages (80×43 pictures): editorial and staff ----------------

def make_tall(art, header, carvings=("○≡▲·♦≡·▼≡○·", "·≡○▼·≡♦·▲≡○")):
    """A tall page: six lines of header art, up to 35 lines of text between
    two monuments standing the full height of the text in the margins, two
    lines of footer; 43 lines in all."""
    lines = 43
    cv = Canvas(80, lines)
    room = lines - 8
    page.check_body(art.name, art.body, room)
    header(cv, art)
    for cx, carving in ((3, carvings[0]), (79, carvings[1])):
        spaced = "".join(ch + "  " for ch in carving)
        house.monument(cv, cx, 7, lines - 3, 4, 4, carving=spaced, plinth=True)
    page.fill_body(cv, 7, art.body, room, SECTIONS[art.tag][2], ornament)
    footer(cv, art, lines - 1)
    return cv
