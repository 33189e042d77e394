"""Make every picture and article page of the issue, and the index file.

    python3 tools/art/build.py            write reader/art/*.bin and issue/Obk-01.Dat
    python3 tools/art/build.py --check    exit 1 if a committed file differs from its sources
    python3 tools/art/build.py --preview DIR   also write a PNG of each (review.py adds overlays)
    python3 tools/art/build.py --articles DIR  read the article texts from elsewhere

The picture sources are tools/art/pictures/<Name>.py (each has draw()), the
pages are the template of pictures/pages.py over the texts in articles/.
"""

import argparse
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(1, os.path.join(HERE, "pictures"))

import articles
import binfmt
import index
import preview
import rules

ART_DIR = os.path.join(ROOT, "reader", "art")
INDEX_PATH = os.path.join(ROOT, "issue", "Obk-01.Dat")

PICTURES = ["PlainScreen1", "PlainScreen2", "PlainScreen3",
            "ShowScreen1", "ShowScreen2", "ShowScreen3", "ShowScreen4",
            "ShowScreen5", "ShowScreen6", "ShowScreen7",
            "SetupScreen", "ViewerFrame", "GameScreen"]

# Lines of each article page (the viewer's page length).
PAGES = {
    "intro": [43, 43, 25, 19],
    "arti": [67, 63, 36, 74],
    "packs": [30, 35, 24, 22, 58, 58, 73, 42, 121, 59, 67, 129, 60, 164],
}
TALL = {"intro-1", "intro-2"}          # tall ScreenImages, no SAUCE record

SAUCE_DATE = "20260321"
SAUCE_ARTIST = ("arti-1", "moth")       # the page whose record names the artist
SAUCE_GROUP = ("intro-3", "obelisk")    # the page whose record names the group


def _module(name):
    path = os.path.join(HERE, "pictures", name + ".py")
    found = importlib.util.spec_from_file_location("picture_" + name.replace("-", "_"), path)
    mod = importlib.util.module_from_spec(found)
    found.loader.exec_module(mod)
    return mod


def page_names():
    return [(tag, n + 1, lines) for tag, counts in PAGES.items() for n, lines in enumerate(counts)]


def render_all(names=None, article_dir=None, errors=None):
    """(name, canvas) for every picture and page, or for those named.

    With an `errors` list, a page whose text is missing or does not fit is
    noted there and skipped; without one, the first such fault raises."""
    pages = None
    for name in PICTURES:
        if names is None or name in names:
            cv = _module(name).draw()
            rules.check_picture(name, cv)
            yield name, cv
    for tag, n, lines in page_names():
        name = f"{tag}-{n}"
        if names is not None and name not in names:
            continue
        try:
            art = articles.load(tag, n, article_dir)
            if name in TALL:
                cv = _module(name).draw(art)
            else:
                pages = pages or _module("pages")
                cv = pages.make(art, lines)
            rules.check_page(name, cv, lines)
        except (OSError, ValueError) as e:
            if errors is None:
                raise
            errors.append(str(e))
            continue
        yield name, cv


def encode(name, cv):
    if name == "GameScreen":
        return binfmt.bare_cells(cv)
    if name in PICTURES or name in TALL:
        return binfmt.screen_image(cv)
    author = SAUCE_ARTIST[1] if name == SAUCE_ARTIST[0] else ""
    group = SAUCE_GROUP[1] if name == SAUCE_GROUP[0] else ""
    return binfmt.article_image(cv, SAUCE_DATE, author=author, group=group)


def outputs(article_dir=None, preview_dir=None, errors=None):
    """{path: bytes} of everything the build makes (the index only when
    every page could be made)."""
    out = {}
    before = len(errors) if errors is not None else 0
    for name, cv in render_all(None, article_dir, errors):
        out[os.path.join(ART_DIR, name + ".bin")] = encode(name, cv)
        if preview_dir:
            preview.canvas_png(cv, os.path.join(preview_dir, name + ".png"))
    if errors is None or len(errors) == before:
        entries = {tag: [articles.load(tag, n + 1, article_dir) for n in range(len(counts))]
                   for tag, counts in PAGES.items()}
        out[INDEX_PATH] = index.make(entries, PAGES)
    return out


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--preview", metavar="DIR")
    ap.add_argument("--articles", metavar="DIR")
    args = ap.parse_args(argv)
    if args.preview:
        os.makedirs(args.preview, exist_ok=True)
    errors = []
    try:
        made = outputs(args.articles, args.preview, errors)
    except (ValueError, OSError) as e:
        errors.append(str(e))
        made = {}
    stale = []
    for path, data in made.items():
        rel = os.path.relpath(path, ROOT)
        if args.check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                stale.append(rel)
        else:
            with open(path, "wb") as f:
                f.write(data)
    for e in errors:
        print(f"build.py: {e}", file=sys.stderr)
    if stale:
        print("build.py: these files differ from what their sources make "
              "(run python3 tools/art/build.py):", file=sys.stderr)
        for rel in stale:
            print("  " + rel, file=sys.stderr)
        return 1
    return 2 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
