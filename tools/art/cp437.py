"""Code page 437 <-> Unicode.

The pictures are stored as code page 437 bytes; the sources are written with
the Unicode characters those bytes show on a VGA (so a source file reads like
the picture). Bytes 1-31 and 127 are glyphs on screen, not control codes.
"""

_LOW = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"

TO_UNICODE = [
    _LOW[b] if b < 32 else ("⌂" if b == 127 else bytes([b]).decode("cp437"))
    for b in range(256)
]
# Byte 0 also shows as a blank; a blank in a source always means byte 32.
FROM_UNICODE = {ch: b for b, ch in enumerate(TO_UNICODE) if b != 0}


def byte_of(ch):
    """The code page 437 byte that shows `ch` (a one-character str or an int)."""
    if isinstance(ch, int):
        if not 0 <= ch <= 255:
            raise ValueError(f"byte out of range: {ch}")
        return ch
    try:
        return FROM_UNICODE[ch]
    except KeyError:
        raise ValueError(f"no code page 437 glyph for {ch!r} (U+{ord(ch):04X})") from None


def encode(text):
    return bytes(byte_of(ch) for ch in text)


def decode(data):
    return "".join(TO_UNICODE[b] for b in data)
