"""The issue index file "Obk-01.Dat": for each section its tag, then per
entry the marker line (bytes 15h 1Ch), title, author line, description and
page length; "EOS" closes a section, "EOF" the file. CR LF everywhere."""

from cp437 import encode

MARKER = b"\x15\x1c"
LIMITS = {"title": 30, "author": 30, "description": 78}


def make(entries, pages):
    """entries: {tag: [Article]}; pages: {tag: [lines]} in section order."""
    out = []
    for tag, counts in pages.items():
        arts = entries[tag]
        if len(arts) != len(counts):
            raise ValueError(f"section {tag}: {len(arts)} entries, want {len(counts)}")
        out.append(tag.encode("ascii"))
        for art, lines in zip(arts, counts):
            for key, limit in LIMITS.items():
                value = getattr(art, key)
                if len(value) > limit:
                    raise ValueError(f"{art.name}: {key} is {len(value)} characters (max {limit})")
                if not value or value in ("EOS", "EOF", "intro", "arti", "packs"):
                    raise ValueError(f"{art.name}: {key} {value!r} would break the index")
            out += [MARKER, encode(art.title), encode(art.author),
                    encode(art.description), str(lines).encode("ascii")]
        out.append(b"EOS")
    out.append(b"EOF")
    return b"".join(line + b"\r\n" for line in out)
