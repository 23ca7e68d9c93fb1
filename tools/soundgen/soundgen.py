#!/usr/bin/env python3
"""Generates every sound of the game as MP3 into Resources/sounds/ogg/ (the sound directory of the
search paths). Effects come from effects.py, music from the scores in scores.py.

    python3 tools/soundgen/soundgen.py                 # everything
    python3 tools/soundgen/soundgen.py coin bgm_menu   # only these
    python3 tools/soundgen/soundgen.py --keep-wav DIR  # also keep the WAV renders

Needs only Python 3 and the `lame` encoder (Debian/Ubuntu: apt-get install lame). The MP3s are
committed, so building or playing the game never runs this.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import synth  # noqa: E402
from effects import EFFECTS  # noqa: E402
from music import Renderer  # noqa: E402
from scores import MUSIC  # noqa: E402

OUT_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "Resources", "sounds", "ogg"))

# Levels in dBFS. Effects: the loudest 50 ms at EFFECT_LOUDNESS (plus the recipe's level);
# music: the loudest 3 s clearly lower, so effects sit on top of it at equal volume settings.
EFFECT_RATE, EFFECT_KBPS, EFFECT_LOUDNESS, EFFECT_PEAK = 44100, 96, -13.0, -1.5
MUSIC_RATE, MUSIC_KBPS, MUSIC_LOUDNESS, MUSIC_PEAK = 22050, 64, -21.0, -4.0


def render_effect(name):
    recipe, level = EFFECTS[name]
    synth.set_rate(EFFECT_RATE)
    sig = synth.trim_end(recipe(), -55.0)
    sig = synth.fade(sig, 0.0, 0.006)
    return synth.normalise(sig, EFFECT_LOUDNESS + level, EFFECT_PEAK, 0.05), EFFECT_RATE


def render_music(name):
    synth.set_rate(MUSIC_RATE)
    sig = Renderer(MUSIC[name]).render()
    return synth.normalise(sig, MUSIC_LOUDNESS, MUSIC_PEAK, 3.0), MUSIC_RATE


def encode(wav, mp3, kbps):
    # CBR, mono; lame's info frame tells decoders the encoder delay so loops stay tight.
    subprocess.run(["lame", "--quiet", "-m", "m", "--cbr", "-b", str(kbps), "-q", "2", wav, mp3],
                   check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("names", nargs="*", help="sounds to make (default: all)")
    ap.add_argument("--out", default=OUT_DIR, help="output folder (default: %(default)s)")
    ap.add_argument("--keep-wav", metavar="DIR", help="also write the WAV renders here")
    args = ap.parse_args()

    if not shutil.which("lame"):
        sys.exit("soundgen: the MP3 encoder 'lame' is missing; install it with "
                 "'apt-get install lame' (Debian/Ubuntu) or 'brew install lame' (macOS)")
    known = list(EFFECTS) + list(MUSIC)
    names = args.names or known
    unknown = [n for n in names if n not in known]
    if unknown:
        sys.exit("soundgen: unknown sound(s) %s; known: %s" % (", ".join(unknown), ", ".join(known)))

    os.makedirs(args.out, exist_ok=True)
    if args.keep_wav:
        os.makedirs(args.keep_wav, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name in names:
            is_music = name in MUSIC
            sig, rate = render_music(name) if is_music else render_effect(name)
            wav = os.path.join(args.keep_wav or tmp, name + ".wav")
            synth.write_wav(wav, sig, rate)
            mp3 = os.path.join(args.out, name + ".mp3")
            encode(wav, mp3, MUSIC_KBPS if is_music else EFFECT_KBPS)
            print("%-14s %6.2f s  peak %6.1f dB  rms %6.1f dB  %7d bytes" % (
                name, len(sig) / rate, synth.db(synth.peak(sig)), synth.db(synth.rms(sig)),
                os.path.getsize(mp3)))


if __name__ == "__main__":
    main()
