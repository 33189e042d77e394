"""Reading the song notation (see README.md) and turning it into the module.

A song file holds settings, instruments (synthesis recipes), phrases (rows
of one track, tracker style), patterns (for each track, the phrases that
fill its 64 rows) and the order list.
"""

import re

import dsm
from recipe import Recipe, RecipeError, note_number

EFFECT = re.compile(r"^[0-9A-F][0-9A-F]{2}$")
PHRASE_REF = re.compile(r"^(?P<name>[A-Za-z][\w.]*)(?P<transpose>[+-]\d+)?(?:\*(?P<times>\d+))?$")
REST_REF = re.compile(r"^_(?P<rows>\d+)(?:\*(?P<times>\d+))?$")
TOP_LEVEL = ("title", "speed", "tempo", "amplify", "pan", "tracks", "instrument",
             "phrase", "pattern", "order")


class SongError(Exception):
    pass


class Row:
    """One row of one track: any of note (a note number), instrument,
    volume and effect (command, parameter) may be None."""
    __slots__ = ("note", "instrument", "volume", "effect")

    def __init__(self, note=None, instrument=None, volume=None, effect=None):
        self.note, self.instrument, self.volume, self.effect = note, instrument, volume, effect

    def empty(self):
        return self.note is None and self.instrument is None and self.volume is None and self.effect is None


class Song:
    def __init__(self):
        self.title = ""
        self.speed = 6
        self.tempo = 125
        self.amplify = 48
        self.pans = []
        self.tracks = []
        self.instruments = []      # Recipes, slot 1 first
        self.phrases = {}          # name -> list of Rows
        self.patterns = {}         # name -> {track: [(phrase, transpose)] or rest counts}
        self.order = []


def parse_row(text, where):
    tokens = text.split()
    if len(tokens) > 4:
        raise SongError("%s: a row is NOTE INSTRUMENT VOLUME EFFECT" % where)
    if all(set(t) == {"."} for t in tokens):
        return Row()
    tokens += ["..."] * (4 - len(tokens))
    note_t, inst_t, vol_t, fx_t = tokens
    row = Row()
    try:
        if set(note_t) != {"."}:
            row.note = note_number(note_t)
        if set(inst_t) != {"."}:
            row.instrument = int(inst_t, 10)
        if set(vol_t) != {"."}:
            row.volume = int(vol_t, 10)
            if not 0 <= row.volume <= 64:
                raise SongError("%s: volume %d is outside 00..64" % (where, row.volume))
        if set(fx_t) != {"."}:
            if not EFFECT.match(fx_t):
                raise SongError("%s: effect %r is not three hex digits" % (where, fx_t))
            row.effect = (int(fx_t[0], 16), int(fx_t[1:], 16))
    except RecipeError as e:
        raise SongError("%s: %s" % (where, e)) from None
    except ValueError:
        raise SongError("%s: cannot read row %r" % (where, text)) from None
    if row.note is not None and row.instrument is None:
        # The module's note byte depends on the instrument's root note.
        raise SongError("%s: a note needs its instrument on the same row" % where)
    return row


def parse(text, name="song"):
    song = Song()
    lines = text.splitlines()
    block = None              # (kind, object) that indented lines belong to
    for number, raw in enumerate(lines, 1):
        where = "%s:%d" % (name, number)
        line = raw.split("#", 1)[0].rstrip()
        if not line.strip():
            continue
        words = line.split()
        try:
            if raw[0] in " \t":
                if block is None:
                    raise SongError("%s: indented line outside a block" % where)
                _block_line(song, block, words, line, where)
                continue
            block = _top_line(song, words, where)
        except RecipeError as e:
            raise SongError("%s: %s" % (where, e)) from None
    for recipe in song.instruments:
        try:
            recipe.check()
        except RecipeError as e:
            raise SongError(str(e)) from None
    return song


def _top_line(song, words, where):
    key, args = words[0], words[1:]
    if key not in TOP_LEVEL:
        raise SongError("%s: unknown keyword %r" % (where, key))
    try:
        if key == "title":
            song.title = " ".join(args)
        elif key in ("speed", "tempo", "amplify"):
            value = int(args[0])
            limits = {"speed": (1, 31), "tempo": (32, 255), "amplify": (1, 255)}[key]
            if not limits[0] <= value <= limits[1]:
                raise SongError("%s: %s must be %d..%d" % (where, key, *limits))
            setattr(song, key, value)
        elif key == "pan":
            song.pans = [int(a) for a in args]
            if any(not 0 <= p <= 128 for p in song.pans):
                raise SongError("%s: pan positions are 0 (left) .. 64 (centre) .. 128 (right)" % where)
        elif key == "tracks":
            song.tracks = args
        elif key == "instrument":
            slot, label = int(args[0]), args[1]
            if slot != len(song.instruments) + 1:
                raise SongError("%s: instruments are numbered 01, 02, ... in order" % where)
            recipe = Recipe(label)
            song.instruments.append(recipe)
            return ("instrument", recipe)
        elif key == "phrase":
            if args[0] in song.phrases:
                raise SongError("%s: phrase %s defined twice" % (where, args[0]))
            song.phrases[args[0]] = []
            return ("phrase", args[0])
        elif key == "pattern":
            if args[0] in song.patterns:
                raise SongError("%s: pattern %s defined twice" % (where, args[0]))
            song.patterns[args[0]] = {}
            return ("pattern", args[0])
        elif key == "order":
            song.order += args
    except (IndexError, ValueError):
        raise SongError("%s: cannot read %r" % (where, " ".join(words))) from None
    return None


def _block_line(song, block, words, line, where):
    kind, obj = block
    if kind == "instrument":
        obj.parse_setting(words[0], words[1:])
    elif kind == "phrase":
        song.phrases[obj].append(parse_row(line, where))
    elif kind == "pattern":
        track = words[0]
        if track not in song.tracks:
            raise SongError("%s: unknown track %r (tracks: %s)" % (where, track, " ".join(song.tracks)))
        refs = []
        for item in words[1:]:
            rest = REST_REF.match(item)
            ref = PHRASE_REF.match(item)
            if rest:
                refs += [("_", int(rest["rows"]))] * int(rest["times"] or 1)
            elif ref:
                refs += [(ref["name"], int(ref["transpose"] or 0))] * int(ref["times"] or 1)
            else:
                raise SongError("%s: cannot read phrase reference %r" % (where, item))
        song.patterns[obj][track] = refs


def track_rows(song, pattern, track):
    """The 64 rows of one track of a pattern, transpositions applied."""
    rows = []
    for name, arg in song.patterns[pattern].get(track, [("_", dsm.ROWS)]):
        if name == "_":
            rows += [Row() for _ in range(arg)]
            continue
        if name not in song.phrases:
            raise SongError("pattern %s, track %s: no phrase %r" % (pattern, track, name))
        for row in song.phrases[name]:
            note = row.note + arg if row.note is not None else None
            rows.append(Row(note, row.instrument, row.volume, row.effect))
    if len(rows) != dsm.ROWS:
        raise SongError("pattern %s, track %s: %d rows, not 64" % (pattern, track, len(rows)))
    return rows


def module_note(song, row, where):
    """The module's note byte: the instrument plays its sample at its own rate
    on note 49, so the written pitch is counted from the instrument's root."""
    if not 1 <= row.instrument <= len(song.instruments):
        raise SongError("%s: no instrument %02d" % (where, row.instrument))
    value = 49 + row.note - song.instruments[row.instrument - 1].root
    if not 1 <= value <= 108:
        raise SongError("%s: note out of the instrument's range" % where)
    return value


def pattern_events(song, pattern):
    columns = [track_rows(song, pattern, track) for track in song.tracks]
    rows = []
    for r in range(dsm.ROWS):
        events = []
        for t, column in enumerate(columns):
            row = column[r]
            if row.empty():
                continue
            where = "pattern %s, track %s, row %d" % (pattern, song.tracks[t], r)
            if row.instrument is not None and not 1 <= row.instrument <= len(song.instruments):
                raise SongError("%s: no instrument %02d" % (where, row.instrument))
            note = module_note(song, row, where) if row.note is not None else None
            events.append((t, note, row.instrument, row.volume, row.effect))
        rows.append(events)
    return rows


def build(song, rendered):
    """The module file, from the song and its rendered instruments
    (a list of (data, loop) pairs, slot 1 first)."""
    if not song.tracks:
        raise SongError("no tracks named")
    for name in song.order:
        if name not in song.patterns:
            raise SongError("order names unknown pattern %r" % name)
    used = [p for p in song.patterns if p in song.order]
    numbers = {p: i for i, p in enumerate(used)}
    blocks = [dsm.pattern_block(pattern_events(song, p)) for p in used]
    records = [dsm.sample_record(recipe.name, data, recipe.rate, recipe.volume, loop)
               for recipe, (data, loop) in zip(song.instruments, rendered)]
    header = dsm.song_header(song.title, [numbers[p] for p in song.order], len(song.tracks),
                             len(records), len(blocks), song.amplify, song.speed, song.tempo,
                             song.pans)
    return dsm.write_module(header, records, blocks)
