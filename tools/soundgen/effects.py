"""The sound effects, one short recipe each.

Each recipe returns a signal at the effect rate (44.1 kHz, mono); soundgen.py trims the silent
tail, fades the last few milliseconds and brings every effect to the same loudness, adjusted by
the `level` (dB) in EFFECTS. Pitches are note names, so a recipe reads like what it sounds like.
"""

from synth import (adsr, bandpass, echo, highpass, lowpass, mix, noise, note_freq, perc, pluck,
                   reverb, tone, tremolo)


def bell(note, dur=0.6, t60=0.5, bright=1.0):
    """Glassy bell: a sine with two inharmonic partials that die away faster."""
    f = note_freq(note) if isinstance(note, str) else note
    return mix(
        (perc(tone(f, dur), 0.002, t60), 1.0),
        (perc(tone(f * 2.76, dur), 0.001, t60 * 0.45), 0.35 * bright),
        (perc(tone(f * 5.4, dur), 0.001, t60 * 0.25), 0.15 * bright),
    )


def button():
    """A soft wooden 'tock': a sine dropping an octave in 40 ms over a tiny click."""
    body = perc(tone(1300, 0.09, to=650), 0.001, 0.07)
    click = perc(highpass(noise(0.01, seed=3), 3000), 0.0005, 0.008)
    return mix((body, 1.0), (click, 0.3))


def erase():
    """A rising two-note sparkle (E6 then B6) with a short shimmer."""
    sparkle = perc(highpass(noise(0.25, seed=11), 6000), 0.005, 0.15)
    return mix((bell("E6", 0.4, 0.3), 0.8), (bell("B6", 0.4, 0.3), 0.7, 0.06), (sparkle, 0.15))


def attack():
    """A sword swing: band-passed noise sweeping down, ending on a dull thump."""
    whoosh = adsr(bandpass(noise(0.22, seed=5), 3500, to=700, q=1.2), 0.05, 0.1, 0.6, 0.06)
    thump = perc(tone(140, 0.2, to=55), 0.002, 0.15)
    return mix((whoosh, 1.0), (thump, 0.9, 0.16))


def fireball():
    """A roaring flame: dark noise swelling and fading, crackles and a low sweep."""
    roar = adsr(lowpass(noise(0.9, seed=21), 400, to=2500, q=1.5), 0.12, 0.3, 0.5, 0.35)
    crackle = adsr(bandpass(noise(0.9, seed=22), 3000, q=0.7), 0.1, 0.3, 0.4, 0.3)
    crackle = tremolo(crackle, 23, 0.9)
    sweep = adsr(tone(90, 0.9, wave="saw", to=180), 0.1, 0.3, 0.5, 0.4)
    return mix((roar, 1.0), (crackle, 0.25), (lowpass(sweep, 500), 0.35))


def heal():
    """A gentle rising arpeggio (C6 E6 G6 C7) of bells over a soft shimmer."""
    out = mix(*[(bell(n, 0.7, 0.6, 0.6), 0.55, 0.09 * i) for i, n in enumerate(["C6", "E6", "G6", "C7"])])
    shimmer = adsr(tone(note_freq("G6"), 0.9, wave="tri", vib=(7, 0.3, 0.0)), 0.3, 0.2, 0.6, 0.4)
    return reverb(mix((out, 1.0), (shimmer, 0.12)), mix=0.5, size=0.7, tail=0.3)


def quake():
    """Ground shaking: low rumble with a throbbing 45 Hz body and a few falling stones."""
    rumble = adsr(lowpass(noise(1.1, seed=31), 160, q=1.0), 0.05, 0.3, 0.7, 0.5)
    body = adsr(tone(48, 1.1, to=38), 0.03, 0.3, 0.8, 0.5)
    out = mix((tremolo(rumble, 9, 0.6), 2.0), (body, 0.6))
    for i, t in enumerate([0.05, 0.3, 0.55]):
        stone = perc(bandpass(noise(0.1, seed=32 + i), 900, q=3.0), 0.001, 0.08)
        out = mix((out, 1.0), (stone, 0.6, t))
    return out


def magicbox():
    """A magic burst: a fast rising whole-tone glissando of bells with echoes."""
    notes = ["C6", "D6", "E6", "F#6", "G#6", "A#6", "C7"]
    out = mix(*[(bell(n, 0.35, 0.25), 0.45, 0.035 * i) for i, n in enumerate(notes)])
    boom = perc(lowpass(noise(0.3, seed=41), 300), 0.003, 0.25)
    return echo(mix((boom, 0.8), (out, 1.0)), 0.12, feedback=0.35, repeats=3)


def coin():
    """The classic coin: B5 for a moment, then a ringing E6, as a soft square."""
    a = adsr(tone(note_freq("B5"), 0.07, wave="square"), 0.002, 0.0, 1.0, 0.006)
    b = perc(tone(note_freq("E6"), 0.35, wave="square"), 0.002, 0.3)
    return lowpass(mix((a, 0.5), (b, 0.5, 0.07)), 5000)


def mana():
    """Mana flowing in: a sine gliding up a fifth with vibrato and an airy breath."""
    glide = adsr(tone(note_freq("A5"), 0.5, to=note_freq("E6"), vib=(9, 0.25, 0.1)), 0.04, 0.1, 0.8, 0.25)
    air = adsr(bandpass(noise(0.5, seed=51), 2000, to=5000, q=3.0), 0.1, 0.1, 0.6, 0.25)
    return reverb(mix((glide, 0.8), (air, 0.5)), mix=0.4, size=0.6, tail=0.2)


def hit():
    """A punch landing: noise crack and a low body falling from 160 to 60 Hz."""
    crack = perc(lowpass(noise(0.08, seed=61), 3000), 0.0005, 0.05)
    body = perc(tone(160, 0.22, to=60), 0.001, 0.18)
    return mix((crack, 0.8), (body, 1.0))


def win():
    """Victory fanfare: C5 E5 G5, then a held C6 chord with vibrato."""
    out = []
    lead = []
    for i, n in enumerate(["C5", "E5", "G5"]):
        lead.append((adsr(tone(note_freq(n), 0.14, wave="square", pw=0.3), 0.005, 0.05, 0.6, 0.03), 0.35, 0.12 * i))
    for n in ["C6", "G5", "E5"]:
        held = tone(note_freq(n), 0.75, wave="square", pw=0.3, vib=(5.5, 0.2, 0.2))
        lead.append((adsr(held, 0.01, 0.2, 0.6, 0.35), 0.22, 0.36))
    out = lowpass(mix(*lead), 4000)
    return reverb(out, mix=0.4, size=0.8, tail=0.2)


def lose():
    """Defeat: a slow chromatic fall G4 F#4 F4, ending on a low E4 that wobbles away."""
    parts = []
    for i, n in enumerate(["G4", "F#4", "F4"]):
        parts.append((adsr(tone(note_freq(n), 0.24, wave="tri"), 0.01, 0.05, 0.8, 0.05), 0.6, 0.22 * i))
    last = tone(note_freq("E4"), 0.55, wave="tri", to=note_freq("E4") * 0.94, vib=(5, 0.4, 0.05))
    parts.append((adsr(last, 0.01, 0.1, 0.8, 0.35), 0.6, 0.66))
    bass = adsr(tone(note_freq("E2"), 1.2, wave="saw"), 0.02, 0.3, 0.5, 0.5)
    return mix((mix(*parts), 1.0), (lowpass(bass, 400), 0.25))


def rebound():
    """A shield bouncing a blow back: a metallic ting that bends up."""
    f = note_freq("E6")
    ring = mix(
        (perc(tone(f, 0.45, to=f * 1.12), 0.001, 0.35), 1.0),
        (perc(tone(f * 2.41, 0.45, to=f * 2.7), 0.001, 0.2), 0.4),
        (perc(tone(f * 3.9, 0.45), 0.001, 0.1), 0.2),
    )
    knock = perc(bandpass(noise(0.03, seed=71), 1500, q=2.0), 0.0005, 0.03)
    return mix((ring, 0.8), (knock, 0.7))


def roar():
    """A monster's roar: a growling low saw, shaken at 28 Hz, through a snarling filter."""
    voice = tone(95, 1.0, wave="saw", to=70, vib=(6, 0.8, 0.0))
    voice = lowpass(tremolo(voice, 28, 0.5), 500, to=1400, q=2.5)
    breath = lowpass(noise(1.0, seed=81), 1200)
    out = mix((voice, 1.0), (breath, 0.35))
    return adsr(out, 0.08, 0.3, 0.7, 0.45)


# --- the board's own sounds ---------------------------------------------------------------------


def sfx_fall():
    """A jewel landing: a short soft knock on wood (plays often, so kept quiet and tiny)."""
    knock = perc(tone(420, 0.08, to=260), 0.0008, 0.05)
    tick = perc(bandpass(noise(0.02, seed=91), 2200, q=2.0), 0.0005, 0.012)
    return mix((knock, 1.0), (tick, 0.3))


def sfx_unswap():
    """A refused swap: two quick low 'nuh-uh' notes, soft square through a dark filter."""
    a = adsr(tone(note_freq("D#4"), 0.09, wave="square"), 0.003, 0.03, 0.7, 0.02)
    b = adsr(tone(note_freq("A3"), 0.13, wave="square"), 0.003, 0.03, 0.7, 0.05)
    return lowpass(mix((a, 0.5), (b, 0.5, 0.1)), 1200)


def sfx_ClearGem():
    """Common jewels cleared: a bright plucked E major chord (E5 G#5 B5 E6) with glassy bells on top."""
    chord = mix(*[(pluck(note_freq(n), 0.45, t60=0.4, bright=0.55, seed=100 + i), 0.3, 0.015 * i)
                  for i, n in enumerate(["E5", "G#5", "B5", "E6"])])
    # The string's noise burst is softened: this plays on nearly every move.
    chord = adsr(lowpass(chord, 6000), 0.002, 0.0, 1.0, 0.05)
    return mix((chord, 1.0), (bell("B6", 0.4, 0.25), 0.3, 0.02))


def sfx_ClearCoin():
    """Coins cleared: three quick coin tings falling into a purse."""
    out = []
    for i, (n, t) in enumerate([("E6", 0.0), ("B6", 0.06), ("E7", 0.12)]):
        ting = perc(tone(note_freq(n), 0.3, wave="square"), 0.001, 0.22)
        out = mix((out, 1.0), (ting, 0.3, t))
    jingle = perc(highpass(noise(0.2, seed=111), 7000), 0.002, 0.12)
    return lowpass(mix((out, 1.0), (jingle, 0.15)), 6000)


def sfx_Attack_01():
    """Skulls cleared: a sharp slash (noise sweeping down) and a metallic ring."""
    slash = adsr(bandpass(noise(0.18, seed=121), 6000, to=1200, q=1.5), 0.01, 0.08, 0.5, 0.06)
    ring = perc(tone(note_freq("A5"), 0.3), 0.001, 0.2)
    ring2 = perc(tone(note_freq("A5") * 2.9, 0.3), 0.001, 0.12)
    return mix((slash, 1.0), (ring, 0.25, 0.05), (ring2, 0.1, 0.05))


# name -> (recipe, level in dB against the common effect loudness). The board's frequent
# sounds sit lower so that a busy board does not tire the ear.
EFFECTS = {
    "button": (button, -3.0),
    "erase": (erase, -2.0),
    "attack": (attack, 0.0),
    "fireball": (fireball, 0.0),
    "heal": (heal, -1.0),
    "quake": (quake, 0.0),
    "magicbox": (magicbox, 0.0),
    "coin": (coin, -3.0),
    "mana": (mana, -2.0),
    "hit": (hit, 0.0),
    "win": (win, 0.0),
    "lose": (lose, 0.0),
    "rebound": (rebound, -1.0),
    "roar": (roar, 0.0),
    "sfx_fall": (sfx_fall, -9.0),
    "sfx_unswap": (sfx_unswap, -4.0),
    "sfx_ClearGem": (sfx_ClearGem, -3.0),
    "sfx_ClearCoin": (sfx_ClearCoin, -4.0),
    "sfx_Attack_01": (sfx_Attack_01, -2.0),
}
