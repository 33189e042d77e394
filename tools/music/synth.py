"""Sound synthesis for the issue's music and sound effects.

Everything here is plain arithmetic on lists of floats, with noise from a
seeded generator, so the same recipe always gives the same samples.  A sound
is a sum of layers; a layer is one source (oscillator, noise, FM pair or a
metallic cluster) shaped by a pitch envelope, an optional filter sweep and an
amplitude envelope.

Looped sounds stay seamless: every frequency that is still sounding when the
loop starts is rounded to a whole number of cycles per loop, noise repeats
with the loop's period, and envelopes and filters have settled before the
loop starts, so the waveform at the loop end runs straight on into the loop
start.
"""

import math

TABLE_SIZE = 2048

# Ratios of the six square waves of the metallic cluster (cymbals, hats):
# deliberately unrelated to each other, so that their sum has no pitch.
METAL_RATIOS = (1.0, 1.4471, 1.6170, 1.9375, 2.5312, 2.7226)


class Noise:
    """32-bit xorshift generator: white noise in [-1, 1), the same for a seed."""

    def __init__(self, seed):
        self.state = (seed * 2654435761 + 1) & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x / 2147483648.0 - 1.0


_SINE = [math.sin(2 * math.pi * i / TABLE_SIZE) for i in range(TABLE_SIZE)]
_tables = {}


def _harmonic(shape, h):
    """Amplitude of harmonic h in the Fourier series of a unit wave."""
    if shape == "sine":
        return 1.0 if h == 1 else 0.0
    if shape == "saw":
        return 2 / (math.pi * h) * (1 if h % 2 else -1)
    if shape == "square":
        return 4 / (math.pi * h) if h % 2 else 0.0
    if shape == "triangle":
        return 8 / (math.pi * h) ** 2 * (1 if h % 4 == 1 else -1) if h % 2 else 0.0
    raise ValueError("unknown wave shape " + shape)


def wavetable(shape, harmonics, width=0.5):
    """One band-limited cycle (TABLE_SIZE + 1 points, the last repeating the
    first so that interpolation never wraps).  `harmonics` caps the partials
    so the wave does not alias at the pitch it is played at."""
    harmonics = max(1, min(harmonics, TABLE_SIZE // 2 - 1))
    key = (shape, harmonics, round(width, 4))
    table = _tables.get(key)
    if table is not None:
        return table
    if shape == "pulse":
        # A pulse is a saw minus the same saw delayed by the width.
        saw = wavetable("saw", harmonics)
        shift = round(width * TABLE_SIZE)
        table = [saw[i] - saw[(i - shift) % TABLE_SIZE] for i in range(TABLE_SIZE)]
    else:
        table = [0.0] * TABLE_SIZE
        for h in range(1, harmonics + 1):
            a = _harmonic(shape, h)
            if not a:
                continue
            # Lanczos sigma softens the ripple that cutting the series leaves.
            x = math.pi * h / (harmonics + 1)
            a *= math.sin(x) / x
            for i in range(TABLE_SIZE):
                table[i] += a * _SINE[(h * i) % TABLE_SIZE]
    mean = sum(table) / TABLE_SIZE
    table = [v - mean for v in table]
    table.append(table[0])
    _tables[key] = table
    return table


def snap(freq, rate, loop_len):
    """The nearest frequency that makes a whole number of cycles per loop
    (at least one), so a looped waveform meets itself at the loop end."""
    if not loop_len:
        return freq
    cycles = max(1, round(freq * loop_len / rate))
    return cycles * rate / loop_len


def envelope(n, rate, attack, decay, sustain, fade_start=None, fade_time=0.0):
    """Attack (linear rise), decay (exponential fall to the sustain level,
    reached exactly at the end of the decay time), then constant.  With
    sustain 0 the fall reaches -60 dB at the decay time and stops there.  An
    optional fade-out from fade_start takes fade_time to reach silence."""
    out = [0.0] * n
    a_n = max(1, int(attack * rate))
    d_n = max(1, int(decay * rate))
    k = 6.9 / d_n
    floor = sustain
    for i in range(n):
        if i < a_n:
            v = i / a_n
        elif i < a_n + d_n:
            v = floor + (1 - floor) * math.exp(-k * (i - a_n))
        else:
            v = floor
        out[i] = v
    if fade_start is not None:
        f0 = int(fade_start * rate)
        f_n = max(1, int(fade_time * rate))
        for i in range(f0, n):
            t = (i - f0) / f_n
            out[i] *= 0.0 if t >= 1 else 0.5 + 0.5 * math.cos(math.pi * t)
    return out


def sweep(n, rate, start, end, time, curve="exp"):
    """A value moving from start to end over `time` seconds, then held.
    Exponential curves suit frequencies, linear ones suit semitones."""
    out = [end] * n
    steps = min(n, max(1, int(time * rate)))
    for i in range(steps):
        t = i / steps
        if curve == "exp" and start > 0 and end > 0:
            out[i] = start * (end / start) ** t
        elif curve == "fast":
            out[i] = end + (start - end) * (1 - t) ** 3
        else:
            out[i] = start + (end - start) * t
    return out


def oscillator(n, rate, shape, freq, width=0.5, pitch=None, vib=None, phase=0.0):
    """Band-limited oscillator read from a wavetable.  `pitch` is a per-sample
    list of semitone offsets (or None), `vib` a (rate_hz, depth_cents) pair."""
    top = freq
    if pitch:
        top *= 2 ** (max(pitch) / 12)
    if vib:
        top *= 2 ** (vib[1] / 1200)
    table = wavetable(shape, int(rate * 0.5 / top), width)
    out = [0.0] * n
    step = freq / rate
    ph = phase
    size = TABLE_SIZE
    if pitch is None and vib is None:
        for i in range(n):
            p = ph * size
            j = int(p)
            a = table[j]
            out[i] = a + (table[j + 1] - a) * (p - j)
            ph += step
            if ph >= 1.0:
                ph -= 1.0
        return out
    # Vibrato moves the phase rather than the frequency: the phase swing
    # that gives the asked-for pitch swing, so that every loop still holds
    # a whole number of cycles.
    vib_step = vib[0] / rate if vib else 0.0
    swing = freq * (2 ** (vib[1] / 1200) - 1) / (2 * math.pi * vib[0]) if vib else 0.0
    vph = 0.0
    for i in range(n):
        q = ph
        if vib:
            q += swing * _SINE[int(vph * size) % size]
            vph += vib_step
            if vph >= 1.0:
                vph -= 1.0
        p = (q - math.floor(q)) * size
        j = int(p)
        a = table[j]
        out[i] = a + (table[j + 1] - a) * (p - j)
        ph += step * 2 ** (pitch[i] / 12) if pitch else step
        ph -= math.floor(ph)
    return out


def fm_pair(n, rate, freq, ratio, index, pitch=None, feedback=0.0):
    """Two-operator FM: a sine carrier whose phase a sine modulator at
    freq * ratio pushes by `index` radians (a per-sample list)."""
    out = [0.0] * n
    size = TABLE_SIZE
    sine = _SINE
    cph = 0.0
    mph = 0.0
    last = 0.0
    scale = size / (2 * math.pi)
    for i in range(n):
        m = sine[int(mph * size) % size]
        off = (index[i] * m + feedback * last) * scale
        v = sine[int(cph * size + off) % size]
        out[i] = v
        last = v
        mult = 2 ** (pitch[i] / 12) if pitch else 1.0
        cph += freq * mult / rate
        mph += freq * ratio * mult / rate
        cph -= math.floor(cph)
        mph -= math.floor(mph)
    return out


def noise(n, seed, loop_start=None, loop_len=None):
    """White noise.  With a loop it repeats with the loop's period from the
    very start, so that filters fed with it reach the loop start in the same
    state as the loop end."""
    gen = Noise(seed)
    if not loop_len:
        return [gen.next() for _ in range(n)]
    cycle = [gen.next() for _ in range(loop_len)]
    return [cycle[(i - loop_start) % loop_len] for i in range(n)]


def svf(signal, rate, mode, cutoff, q):
    """State-variable filter (trapezoidal, stable under fast sweeps).
    `cutoff` is a per-sample list of Hz; mode is lp, hp or bp."""
    n = len(signal)
    out = [0.0] * n
    k = 1.0 / q
    ic1 = ic2 = 0.0
    g = a1 = a2 = a3 = 0.0
    last_fc = None
    top = rate * 0.45
    for i in range(n):
        fc = cutoff[i]
        if fc != last_fc:
            last_fc = fc
            g = math.tan(math.pi * min(max(fc, 10.0), top) / rate)
            a1 = 1.0 / (1.0 + g * (g + k))
            a2 = g * a1
            a3 = g * a2
        x = signal[i]
        v3 = x - ic2
        v1 = a1 * ic1 + a2 * v3
        v2 = ic2 + a2 * ic1 + a3 * v3
        ic1 = 2 * v1 - ic1
        ic2 = 2 * v2 - ic2
        if mode == "lp":
            out[i] = v2
        elif mode == "bp":
            out[i] = v1 * k
        else:
            out[i] = x - k * v1 - v2
    return out


def one_pole_highpass(signal, rate, cutoff):
    """Gentle DC and rumble removal."""
    a = math.exp(-2 * math.pi * cutoff / rate)
    out = [0.0] * len(signal)
    prev_x = prev_y = 0.0
    for i, x in enumerate(signal):
        prev_y = a * (prev_y + x - prev_x)
        prev_x = x
        out[i] = prev_y
    return out


def mix_into(target, source, gain):
    for i, v in enumerate(source):
        target[i] += v * gain


def multiply(signal, env):
    return [a * b for a, b in zip(signal, env)]


def saturate(signal, drive):
    """Soft clipping: warmth and grit without hard edges."""
    if drive <= 0:
        return signal
    norm = math.tanh(drive)
    return [math.tanh(v * drive) / norm for v in signal]


def to_signed8(signal, peak=1.0):
    """Scale so the loudest point reaches `peak` of full scale, round to
    signed 8-bit.  Full-scale samples keep 8-bit noise as low as it goes;
    loudness in the music is the volume column's job."""
    top = max((abs(v) for v in signal), default=0.0)
    scale = 127.0 * peak / top if top else 0.0
    return [max(-128, min(127, int(math.floor(v * scale + 0.5)))) for v in signal]
