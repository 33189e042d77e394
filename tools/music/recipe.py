"""Sound recipes: how an instrument or a sound effect is synthesized.

A recipe is a block of lines (see README.md): settings of the whole sound
(rate, length or hold and loop, root, volume, drive) and one `layer` line per
source.  `parse_setting` and `parse_layer` read those lines, `render` turns a
finished recipe into signed 8-bit sample data and its loop.
"""

import math

import synth

NOTE_NAMES = {"C-": 0, "C#": 1, "D-": 2, "D#": 3, "E-": 4, "F-": 5, "F#": 6,
              "G-": 7, "G#": 8, "A-": 9, "A#": 10, "B-": 11}

# Settling time kept between the end of every sweep and the loop start, so
# that filters have forgotten their sweep when the loop begins.
SETTLE_S = 0.02

SOURCES = ("sine", "saw", "square", "triangle", "pulse", "noise", "metal", "fm")
LAYER_KEYS = {"freq", "semi", "chord", "voices", "detune", "width", "pitch", "vib",
              "env", "filter", "cutoff", "q", "ratio", "index", "feedback", "level", "seed"}


class RecipeError(Exception):
    pass


def note_number(name):
    """MIDI-style number of a note name: C-4 is middle C (60), A-4 440 Hz."""
    if len(name) != 3 or name[:2] not in NOTE_NAMES or not name[2].isdigit():
        raise RecipeError("bad note name %r (write e.g. C-4, F#3)" % name)
    return 12 * (int(name[2]) + 1) + NOTE_NAMES[name[:2]]


def note_freq(number):
    return 440.0 * 2 ** ((number - 69) / 12)


class Sweep:
    """A value that moves over time: `A>B:T` goes from A to B in T seconds,
    `A>B:T>C:U` then on to C in U more seconds; a plain number stays put."""

    def __init__(self, text):
        try:
            parts = text.split(">")
            self.start = float(parts[0])
            self.segments = []
            for part in parts[1:]:
                value, seconds = part.split(":") if ":" in part else (part, "0")
                self.segments.append((float(value), float(seconds)))
        except ValueError:
            raise RecipeError("bad sweep %r (write A>B:SECONDS or a number)" % text) from None
        self.end = self.segments[-1][0] if self.segments else self.start
        self.time = sum(seconds for _, seconds in self.segments)

    def constant(self):
        return all(value == self.start for value, _ in self.segments)

    def render(self, n, rate, curve):
        if self.constant():
            return [self.start] * n
        out = []
        value = self.start
        for target, seconds in self.segments:
            out += synth.sweep(max(1, round(seconds * rate)), rate, value, target, seconds, curve)
            value = target
        out = out[:n]
        return out + [self.end] * (n - len(out))


class Layer:
    def __init__(self, source, params):
        self.source = source
        self.params = params

    def get(self, key, default=None):
        return self.params.get(key, default)

    def sweep(self, key, default):
        text = self.params.get(key)
        return Sweep(text) if text is not None else Sweep(default)

    def busy_until(self):
        """When the last envelope or sweep of this layer has come to rest."""
        attack, decay, sustain = self.envelope_times()
        t = attack if sustain == 1 else attack + decay
        for key in ("pitch", "cutoff", "index"):
            if key in self.params:
                t = max(t, Sweep(self.params[key]).time)
        return t

    def envelope_times(self):
        parts = self.params.get("env", "0.002:0:1").split(":")
        try:
            attack, decay, sustain = (float(p) for p in parts)
        except ValueError:
            raise RecipeError("bad env %r (write ATTACK:DECAY:SUSTAIN)" % self.params.get("env")) from None
        return attack, decay, sustain


class Recipe:
    def __init__(self, name):
        self.name = name
        self.rate = 16000
        self.root = 60
        self.volume = 64
        self.length = None
        self.hold = None
        self.loop = None
        self.drive = 0.0
        self.peak = 1.0
        self.fade = 0.0
        self.highpass = 0.0
        self.layers = []

    # -- reading -----------------------------------------------------------

    def parse_setting(self, key, args):
        try:
            if key == "rate":
                self.rate = int(args[0])
                if not 4000 <= self.rate <= 44100:
                    raise RecipeError("rate must be 4000..44100 Hz")
            elif key == "root":
                self.root = note_number(args[0])
            elif key == "volume":
                self.volume = int(args[0])
                if not 0 <= self.volume <= 64:
                    raise RecipeError("volume must be 0..64")
            elif key == "length":
                self.length = float(args[0])
            elif key == "hold":
                self.hold = float(args[0])
            elif key == "loop":
                self.loop = float(args[0])
            elif key in ("drive", "peak", "fade", "highpass"):
                setattr(self, key, float(args[0]))
            elif key == "layer":
                self.layers.append(parse_layer(args))
            else:
                raise RecipeError("unknown setting %r" % key)
        except (IndexError, ValueError):
            raise RecipeError("bad value for %r" % key) from None

    def check(self):
        if not self.layers:
            raise RecipeError("%s: no layer" % self.name)
        if (self.length is None) == (self.loop is None):
            raise RecipeError("%s: give either length, or hold and loop" % self.name)
        if self.loop is not None:
            if self.hold is None:
                self.hold = 0.0
            for layer in self.layers:
                if layer.busy_until() > 0 and layer.busy_until() + SETTLE_S > self.hold:
                    raise RecipeError("%s: a layer still moves %.3f s in, after the loop "
                                      "starts at %.3f s (lengthen hold)" % (
                                          self.name, layer.busy_until() + SETTLE_S, self.hold))

    # -- rendering ---------------------------------------------------------

    def frames(self):
        """(total length, loop start, loop length) in samples."""
        if self.loop is None:
            return round(self.length * self.rate), None, None
        start = round(self.hold * self.rate)
        return start + self._loop_frames(), start, self._loop_frames()

    def _loop_frames(self):
        """The loop length nearest the one asked for (within a tenth) that
        puts the sound's notes closest to whole cycles: a loop of L samples
        can only hold frequencies in steps of rate / L, which for a low bass
        note would otherwise mistune it by a good part of a semitone."""
        wanted = round(self.loop * self.rate)
        notes = [f for layer in self.layers for f in self._tone_freqs(layer)]
        if not notes:
            return wanted

        def mistuning(length):
            worst = 0.0
            for f in notes:
                cycles = max(1, round(f * length / self.rate))
                worst = max(worst, abs(math.log2(cycles * self.rate / length / f)))
            return worst

        candidates = range(wanted - wanted // 10, wanted + wanted // 10 + 1)
        return min(candidates, key=lambda length: (round(mistuning(length) * 1200, 1), abs(length - wanted)))

    def _base_freq(self, layer):
        base = float(layer.get("freq", note_freq(self.root)))
        return base * 2 ** (float(layer.get("semi", 0)) / 12)

    def _tone_freqs(self, layer):
        """The frequencies a layer holds in its loop, unison spread aside."""
        if layer.source == "noise":
            return []
        base = self._base_freq(layer)
        if layer.source == "metal":
            return [base * r for r in synth.METAL_RATIOS]
        return [base * 2 ** (float(c) / 12) for c in layer.get("chord", "0").split(",")]

    def render(self):
        """Signed 8-bit data, and (loop start, loop end) or None."""
        self.check()
        n, loop_start, loop_len = self.frames()
        mix = [0.0] * n
        for number, layer in enumerate(self.layers):
            synth.mix_into(mix, self._layer(layer, n, loop_start, loop_len, number),
                           float(layer.get("level", 1.0)))
        if self.highpass:
            mix = synth.one_pole_highpass(mix, self.rate, self.highpass)
        mix = synth.saturate(mix, self.drive)
        if self.fade and loop_len is None:
            fade_n = max(1, round(self.fade * self.rate))
            for i in range(max(0, n - fade_n), n):
                mix[i] *= 0.5 + 0.5 * math.cos(math.pi * (i - (n - fade_n)) / fade_n)
        data = synth.to_signed8(mix, self.peak)
        loop = (loop_start, loop_start + loop_len) if loop_len else None
        return data, loop

    def _layer(self, layer, n, loop_start, loop_len, number):
        rate = self.rate
        base = self._base_freq(layer)
        if layer.source == "noise":
            signal = synth.noise(n, int(layer.get("seed", 1 + number)), loop_start, loop_len)
        elif layer.source == "metal":
            signal = [0.0] * n
            for ratio in synth.METAL_RATIOS:
                f = synth.snap(base * ratio, rate, loop_len)
                synth.mix_into(signal, synth.oscillator(n, rate, "square", f, phase=ratio % 1), 1 / 6)
        else:
            signal = self._tones(layer, n, base, loop_len)
        cutoff = layer.get("cutoff")
        if cutoff is not None:
            mode = layer.get("filter", "lp")
            if mode not in ("lp", "hp", "bp"):
                raise RecipeError("%s: filter must be lp, hp or bp" % self.name)
            signal = synth.svf(signal, rate, mode, Sweep(cutoff).render(n, rate, "exp"),
                               float(layer.get("q", 0.707)))
        attack, decay, sustain = layer.envelope_times()
        return synth.multiply(signal, synth.envelope(n, rate, attack, decay, sustain))

    def _tones(self, layer, n, base, loop_len):
        rate = self.rate
        chord = [float(c) for c in layer.get("chord", "0").split(",")]
        voices = int(layer.get("voices", 1))
        detune = float(layer.get("detune", 0))
        pitch_sweep = layer.sweep("pitch", "0")
        pitch = None if pitch_sweep.constant() and pitch_sweep.start == 0 else pitch_sweep.render(n, rate, "fast")
        vib = None
        if "vib" in layer.params:
            vrate, vdepth = (float(v) for v in layer.get("vib").split(":"))
            vib = (synth.snap(vrate, rate, loop_len), vdepth)
        signal = [0.0] * n
        gain = 1.0 / math.sqrt(len(chord) * voices)
        for c, interval in enumerate(chord):
            for v in range(voices):
                spread = 0.0 if voices == 1 else detune * (v / (voices - 1) - 0.5)
                f = synth.snap(base * 2 ** ((interval + spread / 100) / 12), rate, loop_len)
                # Voices start at spread-out phases so the attack is not one
                # hard edge of every oscillator at once.
                phase = ((c * 7 + v * 3) % 11) / 11
                if layer.source == "fm":
                    index = layer.sweep("index", "1").render(n, rate, "exp")
                    ratio = float(layer.get("ratio", 1))
                    if loop_len:
                        ratio = synth.snap(f * ratio, rate, loop_len) / f
                    tone = synth.fm_pair(n, rate, f, ratio, index, pitch,
                                         float(layer.get("feedback", 0)))
                else:
                    tone = synth.oscillator(n, rate, layer.source, f, float(layer.get("width", 0.5)),
                                            pitch, vib, phase)
                synth.mix_into(signal, tone, gain)
        return signal


def parse_layer(args):
    if not args or args[0] not in SOURCES:
        raise RecipeError("layer needs a source: " + ", ".join(SOURCES))
    params = {}
    for item in args[1:]:
        if "=" not in item:
            raise RecipeError("layer setting %r is not key=value" % item)
        key, value = item.split("=", 1)
        if key not in LAYER_KEYS:
            raise RecipeError("unknown layer setting %r" % key)
        params[key] = value
    return Layer(args[0], params)
