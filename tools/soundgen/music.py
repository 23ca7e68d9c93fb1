"""Renders the small scores of scores.py with a handful of simple instruments.

A score gives a tempo, the chords bar by bar, a melody in note names and a list of parts. A part
is the melody, an arpeggio or a bass line drawn from the chords, held pad chords, or drum
patterns. The piece loops: whatever rings past the last bar (releases, echoes, the room) is folded
back onto the first bars, so the end joins the start without a gap or a click.
"""


from synth import (adsr, bandpass, highpass, lowpass, midi_freq, mix_into, noise, note_midi,
                   perc, pluck, reverb, tone)
import synth

# --- instruments: (midi note, seconds) -> signal (may ring past the note) -------------------------


def _pluck(m, dur, t60=1.2, bright=0.5):
    return adsr(pluck(midi_freq(m), dur + 0.6, t60=t60, bright=bright, seed=m), 0.0, 0.0, 1.0, 0.3)


def _harp(m, dur):
    # Darkened and with a few milliseconds of attack: warm rather than clicky.
    sig = lowpass(_pluck(m, dur, t60=1.8, bright=0.5), 3000)
    return adsr(sig, 0.004, 0.0, 1.0, 0.3)


def _flute(m, dur):
    f = midi_freq(m)
    body = tone(f, dur + 0.15, vib=(5.0, 0.18, 0.25))
    over = tone(2 * f, dur + 0.15, wave="tri")
    breath = bandpass(noise(dur + 0.15, seed=m), f * 2, q=4.0)
    sig = [b + 0.12 * o + 0.1 * n for b, o, n in zip(body, over, breath)]
    return adsr(sig, 0.06, 0.2, 0.8, 0.18)


def _lead_square(m, dur):
    sig = tone(midi_freq(m), dur + 0.1, wave="square", pw=0.35, vib=(5.5, 0.15, 0.18))
    return adsr(lowpass(sig, 2600), 0.01, 0.15, 0.6, 0.1)


def _lead_saw(m, dur):
    f = midi_freq(m)
    a = tone(f, dur + 0.1, wave="saw", vib=(6.0, 0.12, 0.12))
    b = tone(f * 1.004, dur + 0.1, wave="saw", phase=0.3)
    sig = lowpass([x + y for x, y in zip(a, b)], 3200, to=1800, q=1.0)
    return adsr(sig, 0.008, 0.12, 0.6, 0.08)


def _pad(m, dur):
    f = midi_freq(m)
    a = tone(f * 0.997, dur + 0.6, wave="saw")
    b = tone(f * 1.003, dur + 0.6, wave="saw", phase=0.5)
    sig = lowpass([x + y for x, y in zip(a, b)], 1100)
    return adsr(sig, 0.35, 0.3, 0.8, 0.6)


def _organ(m, dur):
    f = midi_freq(m)
    a, b = tone(f, dur + 0.2, wave="tri"), tone(2 * f, dur + 0.2)
    return adsr([x + 0.3 * y for x, y in zip(a, b)], 0.05, 0.2, 0.8, 0.2)


def _bass_soft(m, dur):
    f = midi_freq(m)
    a, b = tone(f, dur + 0.08, wave="tri"), tone(f, dur + 0.08)
    return adsr([0.6 * x + 0.6 * y for x, y in zip(a, b)], 0.008, 0.2, 0.7, 0.08)


def _bass_saw(m, dur):
    sig = tone(midi_freq(m), dur + 0.05, wave="saw")
    return adsr(lowpass(sig, 1400, to=250, q=1.4), 0.004, 0.1, 0.7, 0.05)


def _kick(m, dur):
    body = perc(tone(150, 0.35, to=42), 0.001, 0.3)
    click = perc(lowpass(noise(0.01, seed=1), 4000), 0.0003, 0.006)
    return [b + 0.3 * c for b, c in zip(body, click + [0.0] * len(body))]


def _snare(m, dur):
    rattle = perc(bandpass(noise(0.22, seed=2), 3500, q=0.8), 0.0008, 0.16)
    body = perc(tone(190, 0.22, to=160), 0.001, 0.08)
    return [0.9 * r + 0.5 * b for r, b in zip(rattle, body)]


def _hat(m, dur):
    return perc(highpass(noise(0.05, seed=3), 7000), 0.0005, 0.035)


def _open_hat(m, dur):
    return perc(highpass(noise(0.3, seed=4), 6500), 0.001, 0.22)


def _shaker(m, dur):
    return adsr(bandpass(noise(0.07, seed=5), 6000, q=1.5), 0.02, 0.03, 0.3, 0.02)


def _tom(m, dur):
    return perc(tone(110, 0.3, to=70), 0.001, 0.22)


INSTRUMENTS = {
    "pluck": _pluck, "harp": _harp, "flute": _flute, "square": _lead_square, "saw": _lead_saw,
    "pad": _pad, "organ": _organ, "bass": _bass_soft, "sawbass": _bass_saw,
    "k": _kick, "s": _snare, "h": _hat, "o": _open_hat, "sh": _shaker, "t": _tom,
}

# --- chords --------------------------------------------------------------------------------------

QUALITIES = {
    "": [0, 4, 7], "m": [0, 3, 7], "7": [0, 4, 7, 10], "maj7": [0, 4, 7, 11], "m7": [0, 3, 7, 10],
    "dim": [0, 3, 6], "dim7": [0, 3, 6, 9], "sus4": [0, 5, 7], "sus2": [0, 2, 7], "5": [0, 7],
    "add9": [0, 4, 7, 14], "madd9": [0, 3, 7, 14],
}


def parse_chord(name):
    """'Bbmaj7' -> (10, [0, 4, 7, 11], 10); 'C/E' -> (0, [0, 4, 7], 4)."""
    name, _, slash = name.partition("/")
    root_len = 2 if len(name) > 1 and name[1] in "#b" else 1
    root = note_midi(name[:root_len] + "0") % 12
    quality = name[root_len:]
    if quality not in QUALITIES:
        raise ValueError("unknown chord quality in %r" % name)
    bass = note_midi(slash + "0") % 12 if slash else root
    return root, QUALITIES[quality], bass


def chord_timeline(chords, beats_per_bar):
    """'F C | Dm' -> [(start beat, root, intervals, bass)]: chords in a bar share it evenly."""
    out = []
    for b, bar in enumerate(chords.split("|")):
        names = bar.split()
        for k, name in enumerate(names):
            out.append((b * beats_per_bar + k * beats_per_bar / len(names),) + parse_chord(name))
    return out


def chord_at(timeline, beat):
    current = timeline[0]
    for c in timeline:
        if c[0] <= beat + 1e-9:
            current = c
    return current


def parse_notes(text, beats_per_bar, what):
    """'C5:1.5 r:0.5 | ...' -> [(start beat, midi or None, beats)]; checks every bar adds up."""
    out, beat = [], 0.0
    for b, bar in enumerate(text.split("|")):
        bar_beats = 0.0
        for tok in bar.split():
            name, _, length = tok.partition(":")
            length = float(length or 1)
            out.append((beat, None if name == "r" else note_midi(name), length))
            beat += length
            bar_beats += length
        if abs(bar_beats - beats_per_bar) > 1e-6:
            raise ValueError("%s: bar %d has %g beats" % (what, b + 1, bar_beats))
    return out


def _bars(ranges, total):
    """Which bars a part plays: None = all, or a string like '1-8 13-16' (1-based)."""
    if ranges is None:
        return set(range(total))
    bars = set()
    for piece in ranges.split():
        lo, _, hi = piece.partition("-")
        bars.update(range(int(lo) - 1, int(hi or lo)))
    return bars


# --- rendering -----------------------------------------------------------------------------------


class Renderer:
    def __init__(self, score):
        self.score = score
        self.tempo = score["tempo"]
        self.bpb = score.get("beats", 4)
        self.spb = 60.0 / self.tempo
        self.timeline = chord_timeline(score["chords"], self.bpb)
        self.nbars = len(score["chords"].split("|"))
        self.total_beats = self.nbars * self.bpb
        self.cache = {}

    def note(self, inst, m, beats):
        key = (inst, m, round(beats, 3))
        if key not in self.cache:
            self.cache[key] = INSTRUMENTS[inst](m, beats * self.spb)
        return self.cache[key]

    def put(self, buf, inst, m, start_beat, beats, vel):
        off = int(round(start_beat * self.spb * synth.SR))
        mix_into(buf, self.note(inst, m, beats), off, vel)

    def part(self, p):
        buf = []
        kind = p["kind"]
        bars = _bars(p.get("bars"), self.nbars)
        in_bars = lambda beat: int(beat // self.bpb) in bars
        vel = p.get("gain", 1.0)
        if kind == "melody":
            for start, m, beats in parse_notes(p["notes"], self.bpb, p.get("name", "melody")):
                if m is not None and in_bars(start):
                    self.put(buf, p["inst"], m + 12 * p.get("shift", 0), start, beats * p.get("legato", 0.95), vel)
        elif kind == "arp":
            step, pattern = p["step"], [int(x) for x in p["pattern"].split()]
            base = 12 * (p["octave"] + 1)
            beat, k = 0.0, 0
            while beat < self.total_beats - 1e-9:
                if in_bars(beat):
                    _, root, ivs, _ = chord_at(self.timeline, beat)
                    idx = pattern[k % len(pattern)]
                    m = base + root + ivs[idx % len(ivs)] + 12 * (idx // len(ivs))
                    accent = 1.0 if k % len(pattern) == 0 else p.get("offbeat", 0.8)
                    self.put(buf, p["inst"], m, beat, step * p.get("legato", 1.0), vel * accent)
                beat += step
                k += 1
        elif kind == "bass":
            base = 12 * (p["octave"] + 1)
            toks = [t.partition(":") for t in p["pattern"].split()]
            for b in range(self.nbars):
                if b not in bars:
                    continue
                beat = b * self.bpb
                for deg, _, length in toks:
                    length = float(length or 1)
                    if deg != "-":
                        _, root, ivs, bass = chord_at(self.timeline, beat)
                        m = base + {"R": bass, "5": root + 7, "8": bass + 12, "3": root + ivs[1],
                                    "7": root + ivs[-1]}[deg]
                        if m - base >= 12 and deg == "5":
                            m -= 12
                        self.put(buf, p["inst"], m, beat, length * p.get("legato", 0.9), vel)
                    beat += length
        elif kind == "pad":
            base = 12 * (p["octave"] + 1)
            for i, (start, root, ivs, _) in enumerate(self.timeline):
                end = self.timeline[i + 1][0] if i + 1 < len(self.timeline) else self.total_beats
                if in_bars(start):
                    for iv in ivs[:4]:
                        self.put(buf, p["inst"], base + (root + iv) % 12 + (12 if (root + iv) % 12 < 5 else 0),
                                 start, end - start, vel / len(ivs[:4]))
        elif kind == "drums":
            patterns, order = p["patterns"], p["order"].split()
            for b in range(self.nbars):
                name = order[b % len(order)]
                if name == "-" or b not in bars:
                    continue
                for inst, hits in patterns[name].items():
                    step = self.bpb / len(hits)
                    for k, ch in enumerate(hits):
                        if ch in "xXo":
                            level = {"x": 0.8, "X": 1.0, "o": 0.45}[ch]
                            self.put(buf, inst, 0, b * self.bpb + k * step, step, vel * level)
        else:
            raise ValueError("unknown part kind %r" % kind)
        return buf

    def render(self):
        length = int(round(self.total_beats * self.spb * synth.SR))
        dry, send = [], []
        for p in self.score["parts"]:
            sig = self.part(p)
            if p.get("echo"):
                d_beats, fb = p["echo"]
                sig = synth.echo(sig, d_beats * self.spb, feedback=fb, repeats=3)
            mix_into(dry, sig)
            if p.get("room", 0.0):
                mix_into(send, sig, 0, p["room"])
        room = self.score.get("room", {})
        wet = reverb(send, mix=1.0, size=room.get("size", 1.0), damp=room.get("damp", 0.4),
                     tail=2.5, dry=0.0) if send else []
        out = [0.0] * length
        for sig in (dry, wet):
            for i, v in enumerate(sig):
                out[i % length] += v  # the tail past the end rings on into the start
        return out
