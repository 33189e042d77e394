"""The magazine's module file: a RIFF form "DSMF" holding one "SONG" chunk
(the 192-byte song header), one "INST" chunk per instrument (a 64-byte sample
record and its 8-bit data) and one "PATT" chunk per pattern (a length word and
64 packed rows).  `write_module` makes the file, `read_module` takes one apart
again for checks.  Other module players (libopenmpt among them) read the
file as it is.
"""

import struct

SONG_SIZE = 192
RECORD_SIZE = 64
ROWS = 64
MAX_TRACKS = 16
MAX_INSTRUMENTS = 100
MAX_PATTERNS = 128
MAX_ORDERS = 128
MAX_BLOCK = 65535            # pattern blocks and samples are sized by 16-bit words

FLAG_LOOPED = 0x01
FLAG_SIGNED = 0x02

EVENT_NOTE = 0x80
EVENT_INSTRUMENT = 0x40
EVENT_VOLUME = 0x20
EVENT_EFFECT = 0x10


class FormatError(Exception):
    pass


def chunk(tag, data):
    return tag + struct.pack("<I", len(data)) + data


def song_header(title, orders, tracks, instruments, patterns, amplification, speed, tempo, pans):
    if not 1 <= len(orders) <= MAX_ORDERS:
        raise FormatError("the order list must hold 1..128 entries")
    if not 1 <= tracks <= MAX_TRACKS:
        raise FormatError("1..16 tracks")
    header = bytearray(SONG_SIZE)
    name = title.encode("cp437")[:27]
    header[0:len(name)] = name
    # Bytes 34-35 stay 0: libopenmpt takes them as the restart position, and
    # the song starts again from its first order.
    struct.pack_into("<HHHH", header, 36, len(orders), instruments, patterns, tracks)
    header[44] = 64                  # global volume at its top (libopenmpt reads it)
    header[45] = amplification
    header[46] = speed
    header[47] = tempo
    for track in range(MAX_TRACKS):
        header[48 + track] = pans[track] if track < len(pans) else 64
    for i in range(MAX_ORDERS):
        header[64 + i] = orders[i] if i < len(orders) else 0xFF
    return bytes(header)


def sample_record(name, data, rate, volume, loop):
    """The 64-byte record of one instrument.  The data is stored signed.  The
    period word stays 0: the magazine plays no module instrument through
    PlaySample, the only reader of it, and module players read bytes 32-35
    as one 32-bit rate, which the 16-bit rate then is."""
    if not data or len(data) > MAX_BLOCK:
        raise FormatError("%s: sample of %d bytes (1..65535 allowed)" % (name, len(data)))
    record = bytearray(RECORD_SIZE)
    filename = name.upper().encode("ascii")[:12]
    record[0:len(filename)] = filename
    flags = FLAG_SIGNED | (FLAG_LOOPED if loop else 0)
    loop_start, loop_end = loop if loop else (0, 0)
    struct.pack_into("<HBIIII", record, 13, flags, volume, len(data), loop_start, loop_end, 0)
    struct.pack_into("<HH", record, 32, rate, 0)
    label = name.encode("ascii")[:27]
    record[36:36 + len(label)] = label
    return bytes(record) + bytes(b & 0xFF for b in data)


def pattern_block(rows):
    """rows: 64 lists of events (track, note, instrument, volume, effect), any
    field None when absent; effect is a (command, parameter) pair."""
    if len(rows) != ROWS:
        raise FormatError("a pattern has 64 rows")
    body = bytearray()
    for events in rows:
        for track, note, instrument, volume, effect in events:
            flag = track
            tail = bytearray()
            if note is not None:
                flag |= EVENT_NOTE
                tail.append(note)
            if instrument is not None:
                flag |= EVENT_INSTRUMENT
                tail.append(instrument)
            if volume is not None:
                flag |= EVENT_VOLUME
                tail.append(volume)
            if effect is not None:
                flag |= EVENT_EFFECT
                tail += bytes(effect)
            if flag == track:
                continue
            body.append(flag)
            body += tail
        body.append(0)
    size = len(body) + 2
    if size > MAX_BLOCK:
        raise FormatError("pattern block of %d bytes is too large" % size)
    return struct.pack("<H", size) + bytes(body)


def write_module(header, instruments, patterns):
    if len(instruments) > MAX_INSTRUMENTS or len(patterns) > MAX_PATTERNS:
        raise FormatError("at most 100 instruments and 128 patterns")
    body = b"DSMF" + chunk(b"SONG", header)
    body += b"".join(chunk(b"INST", inst) for inst in instruments)
    body += b"".join(chunk(b"PATT", patt) for patt in patterns)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def read_module(blob):
    """Split a module into its parts, checking every size the way the
    magazine's loader relies on them.  Returns (header, instruments, patterns)
    with instruments as (record, data) pairs and patterns as lists of rows."""
    if len(blob) < 12 or blob[0:4] != b"RIFF" or blob[8:12] != b"DSMF":
        raise FormatError("not a RIFF DSMF file")
    size = struct.unpack_from("<I", blob, 4)[0]
    if size + 8 != len(blob):
        raise FormatError("RIFF size %d does not match the file (%d bytes)" % (size, len(blob)))
    pos = 12
    header, instruments, patterns = None, [], []
    while pos < len(blob):
        if pos + 8 > len(blob):
            raise FormatError("chunk header cut short at %d" % pos)
        tag, length = blob[pos:pos + 4], struct.unpack_from("<I", blob, pos + 4)[0]
        data = blob[pos + 8:pos + 8 + length]
        if len(data) != length:
            raise FormatError("%s chunk at %d runs past the end" % (tag, pos))
        pos += 8 + length
        if tag == b"SONG":
            if length != SONG_SIZE:
                raise FormatError("SONG chunk of %d bytes" % length)
            header = data
        elif tag == b"INST":
            record = data[:RECORD_SIZE]
            sample_len = struct.unpack_from("<I", record, 16)[0]
            if length != RECORD_SIZE + sample_len or sample_len > MAX_BLOCK:
                raise FormatError("INST chunk size disagrees with its sample length")
            instruments.append((record, data[RECORD_SIZE:]))
        elif tag == b"PATT":
            if struct.unpack_from("<H", data, 0)[0] != length:
                raise FormatError("PATT chunk size disagrees with its block length")
            patterns.append(decode_rows(data))
    if header is None:
        raise FormatError("no SONG chunk")
    if len(instruments) > MAX_INSTRUMENTS or len(patterns) > MAX_PATTERNS:
        raise FormatError("too many instruments or patterns")
    return header, instruments, patterns


def decode_rows(block):
    rows, events, pos = [], [], 2
    while pos < len(block):
        flag = block[pos]
        pos += 1
        if flag == 0:
            rows.append(events)
            events = []
            continue
        note = instrument = volume = effect = None
        if flag & EVENT_NOTE:
            note, pos = block[pos], pos + 1
        if flag & EVENT_INSTRUMENT:
            instrument, pos = block[pos], pos + 1
        if flag & EVENT_VOLUME:
            volume, pos = block[pos], pos + 1
        if flag & EVENT_EFFECT:
            effect, pos = (block[pos], block[pos + 1]), pos + 2
        if pos > len(block):
            raise FormatError("event runs past the end of its pattern")
        events.append((flag & 0x0F, note, instrument, volume, effect))
    if events or len(rows) != ROWS:
        raise FormatError("pattern of %d rows (64 ended rows expected)" % len(rows))
    return rows
