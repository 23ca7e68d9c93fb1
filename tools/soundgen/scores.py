"""The four music pieces as small scores (rendered by music.py).

Chords: one bar between bars ("|"); two chords in a bar share it. Melodies: note:beats, "r" is a
rest; every bar must add up to the bar's beats (the renderer checks). Bass patterns repeat each bar
and name chord degrees: R root (or the slash bass), 3 third, 5 fifth, 7 top note, 8 octave,
- rest. Arpeggio patterns index the chord's tones upwards (past the last tone: an octave up).
Drum patterns: one string per drum and bar, x hit, X accent, o soft, . nothing;
k kick, s snare, h closed hat, o open hat, sh shaker, t tom. `bars` limits a part to some bars.
"""

# Menu: warm and calm. F major, a harp arpeggio under a breathy flute.
MENU = {
    "tempo": 80,
    "chords": "Fmaj7 | Am7 | Bbmaj7 | C | Fmaj7 | Am7 | Bbmaj7 C | F |"
              " Dm7 | Gm7 | Bbmaj7 | Csus4 C",
    "room": {"size": 1.1, "damp": 0.5},
    "parts": [
        {"kind": "melody", "inst": "flute", "gain": 0.42, "room": 0.5, "echo": (1.5, 0.2),
         "notes": "C5:1.5 A4:0.5 C5:1 E5:1 | E5:2 D5:1 C5:1 | D5:1.5 C5:0.5 Bb4:1 A4:1 | G4:3 r:1 |"
                  " C5:1.5 A4:0.5 C5:1 F5:1 | E5:2 G5:1 E5:1 | D5:1 F5:1 E5:1 C5:1 | F5:3 r:1 |"
                  " A5:1.5 G5:0.5 F5:1 D5:1 | G5:1.5 F5:0.5 D5:1 Bb4:1 | A4:1 Bb4:1 D5:1 F5:1 |"
                  " F5:1 E5:1 G4:1 r:1"},
        {"kind": "arp", "inst": "harp", "gain": 0.3, "room": 0.4, "octave": 3, "step": 0.5,
         "pattern": "0 1 2 3 4 3 2 1", "offbeat": 0.7},
        {"kind": "pad", "inst": "pad", "gain": 0.16, "room": 0.6, "octave": 3},
        {"kind": "bass", "inst": "bass", "gain": 0.42, "octave": 2, "pattern": "R:2 R:1 5:1"},
        {"kind": "drums", "gain": 0.35, "bars": "5-12", "order": "a",
         "patterns": {"a": {"k": "x.......x.......", "sh": "o.x.o.x.o.x.o.x."}}},
    ],
}

# Story battle: adventurous. D minor, a heroic square lead, galloping bass, marching drums.
MARCH = {"k": "x.....x.x.......", "s": "....x.......x..o", "h": "x.x.x.x.x.x.x.x."}
MARCH_FILL = {"k": "x.......x.......", "s": "....x.......o.o.", "t": "........x.x.x.xx"}
STORY = {
    "tempo": 112,
    "chords": "Dm | Bb | C | A | Dm | Bb | Gm A | Dm | F | C | Dm | Bb | Gm | C | Asus4 | A",
    "room": {"size": 1.0, "damp": 0.45},
    "parts": [
        {"kind": "melody", "inst": "square", "gain": 0.36, "room": 0.35, "echo": (0.75, 0.22),
         "notes": "D5:1.5 A4:0.5 D5:1 E5:1 | F5:1.5 E5:0.5 D5:1 F5:1 | E5:1.5 D5:0.5 C5:1 E5:1 |"
                  " A4:1 C#5:1 E5:2 | D5:1.5 A4:0.5 D5:1 F5:1 | Bb5:1.5 A5:0.5 F5:1 D5:1 |"
                  " G5:1 Bb5:1 A5:1.5 E5:0.5 | D5:3 r:1 | C5:1 F5:1 A5:1.5 G5:0.5 |"
                  " G5:1 E5:1 C5:1 E5:1 | F5:1.5 E5:0.5 D5:1 A5:1 | Bb5:2 A5:1 F5:1 |"
                  " G5:1.5 F5:0.5 D5:1 Bb4:1 | C5:1 E5:1 G5:1 E5:1 | D5:2 E5:2 | C#5:3 r:1"},
        {"kind": "arp", "inst": "pluck", "gain": 0.26, "room": 0.3, "octave": 4, "step": 0.5,
         "pattern": "0 1 2 1 0 1 2 3"},
        {"kind": "pad", "inst": "pad", "gain": 0.14, "room": 0.5, "octave": 3},
        {"kind": "bass", "inst": "sawbass", "gain": 0.42, "octave": 2,
         "pattern": "R:0.75 R:0.25 R:1 5:0.75 5:0.25 8:1"},
        {"kind": "drums", "gain": 0.5, "room": 0.15, "order": "a a a a a a a f",
         "patterns": {"a": MARCH, "f": MARCH_FILL}},
    ],
}

# Endless battle: driving. E minor, pulsing octave bass, four-on-the-floor, a sawtooth lead.
DRIVE = {"k": "x...x...x...x...", "s": "....x.......x...", "h": "o.x.o.x.o.x.o.x.",
         "o": "..o...o...o...o."}
DRIVE_FILL = {"k": "x...x...x...x...", "s": "....x.......xoxX", "h": "o.x.o.x.o.x.....",
              "t": "........x.x....."}
ENDLESS = {
    "tempo": 120,
    "chords": "Em | C | G | D | Em | C | G | D | Am | C | Em | D | Am | C | B7 | B7",
    "room": {"size": 0.9, "damp": 0.5},
    "parts": [
        {"kind": "melody", "inst": "saw", "gain": 0.3, "room": 0.3,
         "notes": "E5:0.5 G5:0.5 B5:1 A5:0.5 G5:0.5 E5:1 | G5:1.5 E5:0.5 C5:1 E5:1 |"
                  " D5:0.5 G5:0.5 B5:1 A5:0.5 G5:0.5 D5:1 | F#5:2 A5:1 F#5:1 |"
                  " E5:0.5 G5:0.5 B5:1 A5:0.5 G5:0.5 E5:1 | E6:1.5 D6:0.5 C6:1 G5:1 |"
                  " B5:1 A5:0.5 G5:0.5 D5:1 G5:1 | A5:3 r:1 | C6:1 B5:0.5 A5:0.5 E5:1 A5:1 |"
                  " G5:1 E5:0.5 G5:0.5 C6:2 | B5:1 G5:0.5 E5:0.5 B4:1 E5:1 | F#5:1 A5:1 D6:2 |"
                  " E6:1 C6:1 A5:1 C6:1 | G5:1 C6:1 E6:1 G5:1 | F#5:1 A5:1 B5:1 D#6:1 |"
                  " F#5:2 D#5:1 B4:1"},
        {"kind": "arp", "inst": "square", "gain": 0.13, "room": 0.2, "octave": 4, "step": 0.25,
         "legato": 0.5, "pattern": "0 1 2 1 3 1 2 1", "offbeat": 0.6, "echo": (0.75, 0.25)},
        {"kind": "pad", "inst": "pad", "gain": 0.12, "room": 0.4, "octave": 3, "bars": "9-16"},
        {"kind": "bass", "inst": "sawbass", "gain": 0.4, "octave": 2, "legato": 0.8,
         "pattern": "R:0.5 R:0.5 8:0.5 R:0.5 R:0.5 R:0.5 8:0.5 R:0.5"},
        {"kind": "drums", "gain": 0.5, "room": 0.1, "order": "a a a a a a a f",
         "patterns": {"a": DRIVE, "f": DRIVE_FILL}},
    ],
}

# Challenge: fast and tense. A harmonic minor at 150, a 16th ostinato that never rests,
# running lead; a sparse break (bars 17-24) of held organ notes over the pulse.
RUN = {"k": "x..x..x...x..x..", "s": "....x.......x...", "h": "XoxoXoxoXoxoXoxo"}
RUN_FILL = {"k": "x..x..x.........", "s": "....x...x.x.xxXX", "h": "XoxoXoxo........"}
BREAK = {"k": "x.......x.......", "h": "x.x.x.x.x.x.x.x.", "s": "............o..."}
CHALLENGE = {
    "tempo": 150,
    "chords": "Am | Am | F | E | Am | Am | Dm | E | F | G | E | Am | Dm | Bb | E | E7 |"
              " Am | F | Dm | E | Am | F | Bb | E7",
    "room": {"size": 0.8, "damp": 0.5},
    "parts": [
        {"kind": "melody", "inst": "saw", "gain": 0.3, "room": 0.25, "bars": "1-16",
         "notes":
                  "A5:0.5 E5:0.5 A5:0.5 B5:0.5 C6:1 B5:0.5 A5:0.5 | G#5:1 A5:0.5 B5:0.5 E5:2 |"
                  " F5:0.5 A5:0.5 C6:0.5 A5:0.5 F5:1 E5:0.5 F5:0.5 | G#5:1.5 F5:0.5 E5:1 B4:1 |"
                  " A5:0.5 E5:0.5 A5:0.5 B5:0.5 C6:1 D6:0.5 C6:0.5 | B5:1 C6:0.5 B5:0.5 A5:2 |"
                  " D6:0.5 C6:0.5 A5:0.5 F5:0.5 D5:1 F5:0.5 A5:0.5 | G#5:1 B5:1 E6:2 |"
                  " C6:1 A5:0.5 C6:0.5 F6:1 E6:1 | D6:1 B5:0.5 D6:0.5 G5:2 |"
                  " E6:0.5 D6:0.5 B5:0.5 G#5:0.5 B5:1 G#5:1 | A5:3 r:1 |"
                  " F5:0.5 A5:0.5 D6:1 C6:0.5 A5:0.5 F5:1 | Bb5:1 A5:0.5 Bb5:0.5 D6:1 F6:1 |"
                  " E6:1 D6:0.5 C6:0.5 B5:1 G#5:1 | D6:1 B5:1 G#5:1 E5:1 |"
                  " r:4 | r:4 | r:4 | r:4 | r:4 | r:4 | r:4 | r:4"},
        {"kind": "melody", "inst": "organ", "gain": 0.3, "room": 0.4, "bars": "17-24",
         "notes": "r:4 | r:4 | r:4 | r:4 | r:4 | r:4 | r:4 | r:4 |"
                  " r:4 | r:4 | r:4 | r:4 | r:4 | r:4 | r:4 | r:4 |"
                  " E5:4 | F5:4 | A5:4 | G#5:4 | C6:4 | A5:4 | D6:2 Bb5:2 | G#5:2 B5:2"},
        {"kind": "arp", "inst": "square", "gain": 0.14, "room": 0.15, "octave": 4, "step": 0.25,
         "legato": 0.6, "pattern": "0 1 2 1 0 1 2 1", "offbeat": 0.65},
        {"kind": "bass", "inst": "sawbass", "gain": 0.42, "octave": 2, "legato": 0.7,
         "pattern": "R:0.5 R:0.5 R:0.5 R:0.5 R:0.5 R:0.5 8:0.5 R:0.5"},
        {"kind": "drums", "gain": 0.48, "room": 0.1,
         "order": "a a a a a a a f a a a a a a a f b b b b a a a f",
         "patterns": {"a": RUN, "f": RUN_FILL, "b": BREAK}},
    ],
}

# name -> score; the sound table's music rows name these files.
MUSIC = {"bgm_menu": MENU, "bgm_story": STORY, "bgm_endless": ENDLESS, "bgm_challenge": CHALLENGE}
