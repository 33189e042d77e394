#!/usr/bin/env python3
"""Plays a module through libopenmpt (the player the sound kit uses) without
a sound card and reports what a listener would notice:

    listen.py [MODULE]        default: issue/OBK-01.DSM

- the duration of one pass through the order list;
- peak and RMS of the mix, overall and per order, and how many samples went
  over full scale (clipping);
- per channel and per bar, how loud each voice is in the mix (libopenmpt's
  channel meters) and the magazine's own level meter (the level byte of
  the kit: the volume when an event gives an instrument, 2 less at each
  tick that starts no row), as a strip of characters from quiet to loud;
- with --wav F, the rendered mix as a 16-bit stereo WAV file.

The module is first rewritten as the kit rewrites it for libopenmpt.
"""

import argparse
import array
import ctypes
import math
import os
import signal
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import dsm  # noqa: E402

RATE = 48000
STEP = 480           # 10 ms per rendering step
SHADES = " .:-=+*#%@"


def load_library():
    for name in ("libopenmpt.so.0", "libopenmpt.so"):
        try:
            lib = ctypes.CDLL(name)
            break
        except OSError:
            continue
    else:
        sys.exit("listen.py: libopenmpt is not installed")
    lib.openmpt_module_create_from_memory2.restype = ctypes.c_void_p
    lib.openmpt_module_create_from_memory2.argtypes = [
        ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
        ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.c_void_p, ctypes.c_void_p]
    lib.openmpt_module_get_duration_seconds.restype = ctypes.c_double
    lib.openmpt_module_get_duration_seconds.argtypes = [ctypes.c_void_p]
    lib.openmpt_module_read_float_stereo.restype = ctypes.c_size_t
    lib.openmpt_module_read_float_stereo.argtypes = [
        ctypes.c_void_p, ctypes.c_int32, ctypes.c_size_t,
        ctypes.POINTER(ctypes.c_float), ctypes.POINTER(ctypes.c_float)]
    lib.openmpt_module_get_current_channel_vu_mono.restype = ctypes.c_float
    lib.openmpt_module_get_current_channel_vu_mono.argtypes = [ctypes.c_void_p, ctypes.c_int32]
    lib.openmpt_module_get_current_order.restype = ctypes.c_int32
    lib.openmpt_module_get_current_order.argtypes = [ctypes.c_void_p]
    lib.openmpt_module_destroy.argtypes = [ctypes.c_void_p]
    return lib


def meter_levels(header, instruments, patterns):
    """The kit's per-track level byte, one value per player tick, over one
    pass of the order list."""
    length = struct.unpack_from("<H", header, 36)[0]
    tracks = struct.unpack_from("<H", header, 42)[0]
    speed = header[46]
    levels = [0] * tracks
    volumes = [0] * tracks
    ticks = [[] for _ in range(tracks)]
    for order in header[64:64 + length]:
        if order & 0x80:
            continue
        for events in patterns[order]:
            for track, _note, instrument, volume, _effect in events:
                if instrument:
                    volumes[track] = instruments[instrument - 1][0][15]
                if volume is not None:
                    volumes[track] = min(volume, 64)
                if instrument:
                    levels[track] = volumes[track]
            for tick in range(speed):
                for t in range(tracks):
                    if tick:
                        levels[t] = max(0, levels[t] - 2)
                    ticks[t].append(levels[t])
    return ticks, speed


def shade(value, top):
    if value <= 0:
        return " "
    return SHADES[min(len(SHADES) - 1, 1 + int(value / top * (len(SHADES) - 1)))]


def main():
    # Quietly stop when the report is piped into `head`.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("module", nargs="?", default=os.path.join(os.path.dirname(os.path.dirname(HERE)),
                                                                  "issue", "OBK-01.DSM"))
    parser.add_argument("--wav")
    args = parser.parse_args()

    with open(args.module, "rb") as f:
        blob = f.read()
    header, instruments, patterns = dsm.read_module(blob)
    tracks = struct.unpack_from("<H", header, 42)[0]

    lib = load_library()
    error = ctypes.c_int(0)
    buf = ctypes.create_string_buffer(blob, len(blob))
    mod = lib.openmpt_module_create_from_memory2(buf, len(blob), None, None, None, None,
                                                 ctypes.byref(error), None, None)
    if not mod:
        sys.exit("listen.py: libopenmpt cannot load the module (error %d)" % error.value)
    duration = lib.openmpt_module_get_duration_seconds(mod)

    left = (ctypes.c_float * STEP)()
    right = (ctypes.c_float * STEP)()
    peak = 0.0
    total_sq = 0.0
    frames = 0
    overs = 0
    per_order = {}
    vu = [[] for _ in range(tracks)]
    pcm = array.array("h")
    while True:
        order = lib.openmpt_module_get_current_order(mod)
        got = lib.openmpt_module_read_float_stereo(mod, RATE, STEP, left, right)
        if not got:
            break
        for c in range(tracks):
            vu[c].append(lib.openmpt_module_get_current_channel_vu_mono(mod, c))
        stats = per_order.setdefault(order, [0.0, 0.0, 0])
        for i in range(got):
            for v in (left[i], right[i]):
                a = abs(v)
                if a > peak:
                    peak = a
                if a > 1.0:
                    overs += 1
                if a > stats[0]:
                    stats[0] = a
                stats[1] += v * v
                if args.wav:
                    pcm.append(max(-32768, min(32767, int(round(v * 32767)))))
            total_sq += left[i] * left[i] + right[i] * right[i]
        stats[2] += got
        frames += got
    lib.openmpt_module_destroy(mod)

    def db(x):
        return 20 * math.log10(x) if x > 0 else -999.0

    rms = math.sqrt(total_sq / (2 * frames)) if frames else 0.0
    print("duration %.2f s (%d:%05.2f), rendered %.2f s" % (duration, duration // 60, duration % 60, frames / RATE))
    print("mix: peak %.3f (%.1f dBFS), RMS %.1f dBFS, samples over full scale: %d" % (
        peak, db(peak), db(rms), overs))
    print("per order: order  peak dBFS  RMS dBFS")
    for order in sorted(per_order):
        p, sq, n = per_order[order]
        print("  %3d  %6.1f  %6.1f" % (order, db(p), db(math.sqrt(sq / (2 * n))) if n else -999))

    levels, speed = meter_levels(header, instruments, patterns)
    tick_s = 2.5 / header[47]
    bar_s = 16 * speed * tick_s
    steps_per_bar = bar_s / (STEP / RATE)
    bars = int(math.ceil(frames / RATE / bar_s))
    top = max(max(v) for v in vu) or 1.0
    print("\nper bar (%.2f s): mix level of each voice, then the magazine's level meter" % bar_s)
    for c in range(tracks):
        line = []
        for b in range(bars):
            part = vu[c][int(b * steps_per_bar):int((b + 1) * steps_per_bar)]
            line.append(shade(sum(part) / len(part) if part else 0, top))
        busy = sum(1 for v in vu[c] if v > 0.01) / max(1, len(vu[c]))
        print("voice %d mix   |%s| sounding %3.0f%%" % (c, "".join(line), 100 * busy))
    ticks_per_bar = 16 * speed
    for c in range(tracks):
        line = []
        for b in range(bars):
            part = levels[c][b * ticks_per_bar:(b + 1) * ticks_per_bar]
            line.append(shade(sum(part) / len(part) if part else 0, 64))
        lit = sum(1 for v in levels[c] if v > 0) / max(1, len(levels[c]))
        print("voice %d meter |%s| lit %3.0f%%" % (c, "".join(line), 100 * lit))

    if args.wav:
        if sys.byteorder != "little":
            pcm.byteswap()
        data = pcm.tobytes()
        with open(args.wav, "wb") as f:
            f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
                    + b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, RATE, RATE * 4, 4, 16)
                    + b"data" + struct.pack("<I", len(data)) + data)
    return 1 if overs else 0


if __name__ == "__main__":
    sys.exit(main())
