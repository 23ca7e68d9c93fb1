"""Sample-by-sample building blocks for the game's sounds (standard library only).

A signal is a plain list of floats in -1..1 at the module's sample rate (`set_rate`).
Every function returns a new list, except `mix_into`, which adds into its first argument.
Randomness always comes from a seeded `random.Random`, so a render is repeatable.
"""

import math
import random
import struct
import wave

TAU = 2.0 * math.pi
SR = 44100


def set_rate(rate):
    global SR
    SR = rate


def samples(seconds):
    return max(0, int(round(seconds * SR)))


def note_freq(name):
    """'A4' -> 440.0; sharps '#', flats 'b' ('Bb3', 'F#5')."""
    return 440.0 * 2.0 ** ((note_midi(name) - 69) / 12.0)


_STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def note_midi(name):
    step = _STEPS[name[0].upper()]
    rest = name[1:]
    while rest and rest[0] in "#b":
        step += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + step


def midi_freq(m):
    return 440.0 * 2.0 ** ((m - 69) / 12.0)


# --- sources -------------------------------------------------------------------------------------


def _sweep(f0, f1, n, curve):
    """Per-sample frequency from f0 to f1 (exponential glide unless curve='lin')."""
    if f1 is None or f1 == f0 or n <= 1:
        return None
    if curve == "lin":
        return [f0 + (f1 - f0) * i / (n - 1) for i in range(n)]
    r = math.log(f1 / f0) / (n - 1)
    return [f0 * math.exp(r * i) for i in range(n)]


def _blep(t, dt):
    # Polynomial band-limited step: removes most of the aliasing of naive square/saw edges.
    if t < dt:
        t /= dt
        return t + t - t * t - 1.0
    if t > 1.0 - dt:
        t = (t - 1.0) / dt
        return t * t + t + t + 1.0
    return 0.0


def tone(freq, dur, wave="sine", to=None, curve="exp", vib=None, pw=0.5, phase=0.0):
    """An oscillator. `to` glides the pitch; `vib` = (rate Hz, depth in semitones, delay s)."""
    n = samples(dur)
    fs = _sweep(freq, to, n, curve)
    out = [0.0] * n
    ph = phase % 1.0
    sr = SR
    vr, vd, vdel = vib if vib else (0.0, 0.0, 0.0)
    vstart = samples(vdel)
    blep = _blep
    sin = math.sin
    for i in range(n):
        f = fs[i] if fs else freq
        if vd and i >= vstart:
            ramp = min(1.0, (i - vstart) / (0.3 * sr))
            f *= 2.0 ** (vd * ramp * sin(TAU * vr * i / sr) / 12.0)
        dt = f / sr
        if wave == "sine":
            v = sin(TAU * ph)
        elif wave == "tri":
            v = 4.0 * ph - 1.0 if ph < 0.5 else 3.0 - 4.0 * ph
        elif wave == "saw":
            v = 2.0 * ph - 1.0 - blep(ph, dt)
        else:  # square / pulse
            v = 1.0 if ph < pw else -1.0
            v += blep(ph, dt)
            p2 = (ph - pw) % 1.0
            v -= blep(p2, dt)
        out[i] = v
        ph += dt
        if ph >= 1.0:
            ph -= 1.0
    return out


def noise(dur, seed=1):
    rnd = random.Random(seed)
    return [rnd.uniform(-1.0, 1.0) for _ in range(samples(dur))]


def pluck(freq, dur, t60=1.5, bright=0.6, seed=7):
    """Karplus-Strong string: a noise burst circulating in a tuned, slowly losing delay line."""
    n = samples(dur)
    sr = SR
    period = sr / freq - 0.5  # the two-point average delays by half a sample
    d = max(2, int(period))
    frac = period - d
    c = (1.0 - frac) / (1.0 + frac)  # all-pass for the fractional part keeps it in tune
    rnd = random.Random(seed)
    buf = [rnd.uniform(-1.0, 1.0) for _ in range(d)]
    # Darker excitation for a softer string.
    lp = 0.0
    for i in range(d):
        lp += bright * (buf[i] - lp)
        buf[i] = lp
    mean = sum(buf) / d
    buf = [b - mean for b in buf]
    loss = 10.0 ** (-3.0 / (freq * t60))
    out = [0.0] * n
    prev = 0.0
    ap_x = ap_y = 0.0
    idx = 0
    for i in range(n):
        x = buf[idx]
        avg = loss * 0.5 * (x + prev)
        prev = x
        y = c * avg + ap_x - c * ap_y
        ap_x, ap_y = avg, y
        buf[idx] = y
        out[i] = x
        idx += 1
        if idx == d:
            idx = 0
    return out


# --- envelopes -----------------------------------------------------------------------------------


def adsr(sig, a=0.005, d=0.1, s=0.7, r=0.05):
    """Attack, decay to the sustain level, release over the last `r` seconds of the signal."""
    n = len(sig)
    na, nd, nr = samples(a), samples(d), samples(r)
    rel_start = max(0, n - nr)
    out = [0.0] * n
    level = 0.0
    for i in range(n):
        if i < na:
            level = i / na
        elif i < na + nd:
            level = 1.0 + (s - 1.0) * (i - na) / nd
        else:
            level = s
        if i >= rel_start and nr:
            level *= 1.0 - (i - rel_start) / nr
        out[i] = sig[i] * level
    return out


def perc(sig, a=0.002, t60=0.3):
    """Short linear attack, then exponential decay reaching -60 dB after `t60` seconds."""
    n = len(sig)
    na = samples(a)
    k = math.exp(math.log(0.001) / max(1, samples(t60)))
    out = [0.0] * n
    g = 1.0
    for i in range(n):
        if i < na:
            out[i] = sig[i] * i / na
        else:
            out[i] = sig[i] * g
            g *= k
    return out


def fade(sig, fin=0.0, fout=0.005):
    out = list(sig)
    n = len(out)
    ni, no = min(n, samples(fin)), min(n, samples(fout))
    for i in range(ni):
        out[i] *= i / ni
    for i in range(no):
        out[n - 1 - i] *= i / no
    return out


def tremolo(sig, rate, depth):
    sr = SR
    return [v * (1.0 - depth * 0.5 * (1.0 + math.sin(TAU * rate * i / sr))) for i, v in enumerate(sig)]


# --- filters -------------------------------------------------------------------------------------


def _biquad_coefs(kind, f, q):
    f = min(max(f, 10.0), SR * 0.45)
    w = TAU * f / SR
    cw, sw = math.cos(w), math.sin(w)
    alpha = sw / (2.0 * q)
    if kind == "lp":
        b0, b1, b2 = (1 - cw) / 2, 1 - cw, (1 - cw) / 2
    elif kind == "hp":
        b0, b1, b2 = (1 + cw) / 2, -(1 + cw), (1 + cw) / 2
    else:  # band-pass, 0 dB peak
        b0, b1, b2 = alpha, 0.0, -alpha
    a0, a1, a2 = 1 + alpha, -2 * cw, 1 - alpha
    return b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0


def biquad(sig, kind, cutoff, to=None, q=0.707):
    """RBJ low-pass ('lp'), high-pass ('hp') or band-pass ('bp'); `to` sweeps the cutoff."""
    n = len(sig)
    out = [0.0] * n
    x1 = x2 = y1 = y2 = 0.0
    block = 32
    for start in range(0, n, block):
        f = cutoff
        if to is not None and n > 1:
            f = cutoff * (to / cutoff) ** (start / (n - 1))
        b0, b1, b2, a1, a2 = _biquad_coefs(kind, f, q)
        for i in range(start, min(n, start + block)):
            x = sig[i]
            y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1, y2, y1 = x1, x, y1, y
            out[i] = y
    return out


def lowpass(sig, cutoff, to=None, q=0.707):
    return biquad(sig, "lp", cutoff, to, q)


def highpass(sig, cutoff, to=None, q=0.707):
    return biquad(sig, "hp", cutoff, to, q)


def bandpass(sig, cutoff, to=None, q=2.0):
    return biquad(sig, "bp", cutoff, to, q)


def echo(sig, delay, feedback=0.35, repeats=4, damp=0.5):
    """Repeats of the whole signal, each quieter and darker; the result is longer."""
    d = samples(delay)
    out = list(sig) + [0.0] * (d * repeats)
    layer = list(sig)
    g = 1.0
    for k in range(1, repeats + 1):
        g *= feedback
        layer = lowpass(layer, 8000.0 * (1.0 - damp) + 1500.0)
        off = d * k
        for i, v in enumerate(layer):
            out[off + i] += v * g
    return out


def reverb(sig, mix=0.25, size=1.0, damp=0.4, tail=1.5, dry=1.0):
    """Small Schroeder-Moorer room: four damped combs in parallel, two all-passes in series."""
    n = len(sig) + samples(tail)
    src = list(sig) + [0.0] * (n - len(sig))
    scale = SR / 44100.0
    wet = [0.0] * n
    for base, fb in ((1557, 0.84), (1617, 0.83), (1491, 0.82), (1422, 0.81)):
        d = max(1, int(base * scale * size))
        buf = [0.0] * d
        idx = 0
        lp = 0.0
        for i in range(n):
            y = buf[idx]
            lp = y + damp * (lp - y)
            buf[idx] = src[i] + fb * lp
            wet[i] += y
            idx += 1
            if idx == d:
                idx = 0
    for base in (225, 556):
        d = max(1, int(base * scale))
        buf = [0.0] * d
        idx = 0
        for i in range(n):
            b = buf[idx]
            x = wet[i]
            y = b - 0.5 * x
            buf[idx] = x + 0.5 * b
            wet[i] = y
            idx += 1
            if idx == d:
                idx = 0
    return [dry * src[i] + mix * 0.25 * wet[i] for i in range(n)]


# --- mixing and levels ---------------------------------------------------------------------------


def mix_into(dst, src, offset=0, gain=1.0):
    """Adds `src` into `dst` from sample `offset`, growing `dst` when needed."""
    end = offset + len(src)
    if end > len(dst):
        dst.extend([0.0] * (end - len(dst)))
    for i, v in enumerate(src):
        dst[offset + i] += v * gain
    return dst


def mix(*layers):
    """mix((signal, gain, start_seconds), ...) -> one signal."""
    out = []
    for layer in layers:
        sig, gain = layer[0], layer[1] if len(layer) > 1 else 1.0
        start = samples(layer[2]) if len(layer) > 2 else 0
        mix_into(out, sig, start, gain)
    return out


def gain(sig, g):
    return [v * g for v in sig]


def db(x):
    return 20.0 * math.log10(max(x, 1e-12))


def peak(sig):
    return max((abs(v) for v in sig), default=0.0)


def rms(sig):
    return math.sqrt(sum(v * v for v in sig) / len(sig)) if sig else 0.0


def loudest_window_rms(sig, window):
    """RMS of the loudest stretch of `window` seconds: what a short sound is heard at."""
    w = max(1, min(len(sig), samples(window)))
    acc = sum(v * v for v in sig[:w])
    best = acc
    for i in range(w, len(sig)):
        acc += sig[i] * sig[i] - sig[i - w] * sig[i - w]
        if acc > best:
            best = acc
    return math.sqrt(max(best, 0.0) / w)


def normalise(sig, target_db, peak_db, window):
    """Scales to the target loudness, but never past the peak ceiling."""
    loud = loudest_window_rms(sig, window)
    p = peak(sig)
    if loud <= 0.0 or p <= 0.0:
        return list(sig)
    g = min(10.0 ** (target_db / 20.0) / loud, 10.0 ** (peak_db / 20.0) / p)
    return gain(sig, g)


def trim_end(sig, floor_db=-60.0):
    """Drops the inaudible tail so short effects end where they fall silent."""
    lim = 10.0 ** (floor_db / 20.0) * max(peak(sig), 1e-9)
    end = len(sig)
    while end > 1 and abs(sig[end - 1]) < lim:
        end -= 1
    return sig[:end]


def write_wav(path, sig, rate):
    frames = bytearray()
    pack = struct.pack
    for v in sig:
        v = max(-1.0, min(1.0, v))
        frames += pack("<h", int(round(v * 32767.0)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))
