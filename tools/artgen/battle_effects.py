#!/usr/bin/env python3
"""Writes the battle's effect graphs (Resources/effect/*.ccbi) and their particle
emitters (Resources/particles/*.plist) from the descriptions below.

The graphs are readable JSON in the node-graph format (docs/node-graph-format.md)
and are committed; run this after changing a description:

    python3 tools/artgen/battle_effects.py Resources

Output is deterministic. The pictures come from tools/artgen (art.json, sheet
effect/battle_effects.plist). Roles, as the battle code uses them:
  one-shot ("hit", "quake", "heal", "burst"): run by the effect's owner, no
      autoplay and no chained sequence; the projectile layer sweeps the effect
      once the sequence has ended and its particles have died.
  "loop": buffer effects; the sequence chains to itself and the graph has no
      endless emitter (a buffer's effect is swept without being stopped).
  "fly": what a bullet carries; a short loop around the bullet's position with
      an endless trail emitter that the bullet stops when it lands.
"""
import json
import math
import os
import sys

SHEET = "battle_effects.plist"


def kf(t, v, easing=None):
    k = {"time": t, "value": v}
    if easing:
        k["easing"] = easing
    return k


def sprite(name, frame, seq, anims, blend="additive", **props):
    node = {"type": "Sprite", "name": name, "frame": frame, "blend": blend}
    node.update(props)
    node["animations"] = {seq: anims}
    return node


def emitter(name, plist):
    return {"type": "ParticleSystem", "name": name, "file": plist, "positionType": "free"}


def graph(note, seq, duration, children, loop=False):
    s = {"name": seq, "duration": duration}
    if loop:
        s["next"] = seq
    g = {"format": "node-graph", "version": 1, "_note": note, "spriteSheets": [SHEET],
         "sequences": [s]}
    if loop:
        g["autoplay"] = seq
    g["root"] = {"type": "Node", "children": children}
    return g


def pulse(lo, hi, period, phase_hi=None, easing="sineInOut"):
    """lo -> hi -> lo over one period."""
    mid = period / 2 if phase_hi is None else phase_hi
    return [kf(0, lo, easing), kf(mid, hi, easing), kf(period, lo)]


def riser(seq, name, frame, x, start, length, rise, cycle, color=None, scale=1.0):
    """A picture that rises `rise` points from below, fading in and out, inside one cycle."""
    end = start + length
    y0, y1 = -rise / 2, rise / 2
    props = {"opacity": 0, "scale": scale, "position": [x, y0]}
    if color:
        props["color"] = color
    lead = start > 0  # hold the starting values until the picture's turn comes
    anims = {
        "position": ([kf(0, [x, y0])] if lead else []) +
                    [kf(start, [x, y0], "sineOut"), kf(end, [x, y1])],
        "opacity": ([kf(0, 0)] if lead else []) +
                   [kf(start, 0), kf(start + length * 0.3, 255), kf(start + length * 0.7, 255),
                    kf(end, 0)],
        "scale": ([kf(0, scale * 0.6)] if lead else []) +
                 [kf(start, scale * 0.6, "backOut"), kf(start + length * 0.3, scale)],
    }
    if end < cycle:
        anims["opacity"].append(kf(cycle, 0))
    return sprite(name, frame, seq, anims, **props)


# ---------------------------------------------------------------- one-shots


def hit():
    q = "hit"
    return graph(
        "Hit (effect 1): the impact of a strike on a character, about 130 points across. "
        "One-shot, 0.45 s.", q, 0.45, [
            sprite("flash", "BFX_Glow.png", q, {
                "scale": [kf(0, 0.6, "expoOut"), kf(0.1, 1.9), kf(0.3, 1.4)],
                "opacity": [kf(0, 255), kf(0.08, 255), kf(0.3, 0)]},
                color="#fff0c8", opacity=0),
            sprite("ring", "BFX_Ring.png", q, {
                "scale": [kf(0, 0.3, "expoOut"), kf(0.42, 1.4)],
                "opacity": [kf(0, 230), kf(0.42, 0)]},
                color="#ffcc70", opacity=0),
            sprite("star", "BFX_Burst.png", q, {
                "scale": [kf(0, 0.5, "expoOut"), kf(0.12, 1.3), kf(0.4, 1.1)],
                "rotation": [kf(0, 0, "sineOut"), kf(0.4, 25)],
                "opacity": [kf(0, 255), kf(0.15, 255), kf(0.4, 0)]},
                color="#fff4d8", opacity=0),
            emitter("sparks", "particles/hit-sparks.plist"),
        ])


def claw():
    q = "hit"
    return graph(
        "Claw (effect 8): a monster's bite or crush landing on the player, three red claw "
        "marks that rake in, about 130 points across. One-shot, 0.5 s.", q, 0.5, [
            sprite("flash", "BFX_Glow.png", q, {
                "scale": [kf(0, 0.8, "expoOut"), kf(0.12, 2.0)],
                "opacity": [kf(0, 200), kf(0.35, 0)]},
                color="#ff4030", opacity=0),
            sprite("marks", "BFX_Claw.png", q, {
                "scale": [kf(0, [0.5, 1.25], "expoOut"), kf(0.1, [1.1, 1.0]),
                          kf(0.5, [1.15, 1.05])],
                "opacity": [kf(0, 0), kf(0.04, 255), kf(0.28, 255, "easeIn"), kf(0.5, 0)],
                "position": [kf(0, [18, 18], "expoOut"), kf(0.1, [0, 0])]},
                opacity=0),
            sprite("star", "BFX_Burst.png", q, {
                "scale": [kf(0.05, 0.3, "expoOut"), kf(0.2, 0.9)],
                "opacity": [kf(0, 0), kf(0.05, 0), kf(0.07, 230), kf(0.3, 0)]},
                color="#ff9080", opacity=0),
            emitter("sparks", "particles/claw-sparks.plist"),
        ])


def quake():
    q = "quake"
    dust = []
    for i, (dx, dy) in enumerate([(-80, -30), (80, -20), (-40, 60), (50, 55), (0, -75)]):
        dust.append(sprite("dust%d" % (i + 1), "BFX_Puff.png", q, {
            "position": [kf(0, [dx * 0.2, dy * 0.2], "expoOut"), kf(0.6, [dx, dy])],
            "scale": [kf(0, 0.7, "easeOut"), kf(0.65, 1.7)],
            "opacity": [kf(0, 0), kf(0.06, 150), kf(0.3, 110), kf(0.7, 0)]},
            blend="alpha", color="#a88a66", opacity=0, rotation=i * 70))
    return graph(
        "Quake (effect 3): a block of jewels shaken loose (3 x 3 or 4 x 4 cells), shown at "
        "the centre jewel: the ground cracks, a shock ring runs out, dust rises, about "
        "240 points across. One-shot, 0.7 s.", q, 0.7, [
            {"type": "Node", "name": "shake", "children": [
                sprite("crack", "BFX_Crack.png", q, {
                    "scale": [kf(0, 0.4, "expoOut"), kf(0.12, 1.5)],
                    "opacity": [kf(0, 255), kf(0.4, 255, "easeIn"), kf(0.7, 0)]},
                    blend="alpha", opacity=0),
                sprite("glow", "BFX_Glow.png", q, {
                    "scale": [kf(0, 1.0, "expoOut"), kf(0.15, 3.2)],
                    "opacity": [kf(0, 220), kf(0.45, 0)]},
                    color="#ffb060", opacity=0),
            ], "animations": {q: {"position": [
                kf(0, [0, 0]), kf(0.04, [7, -4]), kf(0.08, [-6, 5]), kf(0.12, [5, 3]),
                kf(0.16, [-4, -4]), kf(0.22, [3, 2]), kf(0.3, [0, 0])]}}},
            sprite("ring", "BFX_Ring.png", q, {
                "scale": [kf(0, 0.5, "expoOut"), kf(0.55, 2.7)],
                "opacity": [kf(0, 230), kf(0.55, 0)]},
                color="#ffd090", opacity=0),
        ] + dust + [emitter("debris", "particles/quake-dust.plist")])


def heal():
    q = "heal"
    pluses = []
    for i, (x, start) in enumerate([(-34, 0.0), (30, 0.1), (-4, 0.2), (40, 0.32)]):
        pluses.append(riser(q, "plus%d" % (i + 1), "BFX_Plus.png", x, start, 0.45, 90, 0.8,
                            scale=0.9 if i % 2 else 1.1))
    return graph(
        "Heal (effect 6): hit points restored (the heal skill, the revive item), at the "
        "player: a green glow, a ring and plus signs rising, about 140 points across. "
        "One-shot, 0.8 s.", q, 0.8, [
            sprite("glow", "BFX_Glow.png", q, {
                "scale": [kf(0, 0.8, "sineOut"), kf(0.3, 2.2), kf(0.8, 2.4)],
                "opacity": [kf(0, 0), kf(0.15, 200), kf(0.5, 160), kf(0.8, 0)]},
                color="#50ff80", opacity=0),
            sprite("ring", "BFX_Ring.png", q, {
                "scale": [kf(0, 1.6, "expoOut"), kf(0.5, 0.6)],
                "opacity": [kf(0, 0), kf(0.08, 220), kf(0.5, 0)]},
                color="#a0ffb8", opacity=0),
        ] + pluses + [emitter("sparkles", "particles/heal-sparkle.plist")])


def magic_box_burst():
    q = "burst"
    return graph(
        "Magic box burst (effect 7): the magic box swapped with a jewel bursts and clears "
        "every jewel of that colour: a magenta flash, gold and magenta rings, a spinning "
        "star and a shower of stars, about 230 points across. One-shot, 0.75 s.", q, 0.75, [
            sprite("flash", "BFX_Glow.png", q, {
                "scale": [kf(0, 0.5, "expoOut"), kf(0.15, 3.4), kf(0.6, 3.0)],
                "opacity": [kf(0, 255), kf(0.1, 255), kf(0.6, 0)]},
                color="#ff70ff", opacity=0),
            sprite("ringGold", "BFX_Ring.png", q, {
                "scale": [kf(0, 0.3, "expoOut"), kf(0.6, 2.4)],
                "opacity": [kf(0, 255), kf(0.6, 0)]},
                color="#ffd040", opacity=0),
            sprite("ringMagenta", "BFX_Ring.png", q, {
                "scale": [kf(0.12, 0.3, "expoOut"), kf(0.72, 1.9)],
                "opacity": [kf(0, 0), kf(0.12, 0), kf(0.14, 230), kf(0.72, 0)]},
                color="#ff60f0", opacity=0),
            sprite("star", "BFX_Burst.png", q, {
                "scale": [kf(0, 0.4, "backOut"), kf(0.2, 2.0), kf(0.6, 1.7)],
                "rotation": [kf(0, 0, "sineOut"), kf(0.6, 60)],
                "opacity": [kf(0, 255), kf(0.25, 255), kf(0.6, 0)]},
                color="#ffe8ff", opacity=0),
            emitter("stars", "particles/magicbox-burst.plist"),
        ])


# ---------------------------------------------------------------- loops


def attack_up():
    q = "loop"
    arrows = [riser(q, "arrow%d" % (i + 1), "BFX_Arrow.png", x, start, 0.6, 70, 1.2,
                    scale=s)
              for i, (x, start, s) in enumerate([(-28, 0.0, 0.9), (0, 0.3, 1.1),
                                                 (28, 0.6, 0.9), (-8, 0.58, 0.7)])]
    return graph(
        "Attack up (effect 4): the attack-gain buffers (4, 53-56), beside the fighter "
        "whose attack rises: a red aura breathing and arrows rising, about 110 points "
        "across. Loops (1.2 s) until the buffer ends.", q, 1.2, [
            sprite("aura", "BFX_Glow.png", q, {
                "scale": pulse(1.5, 1.8, 1.2), "opacity": pulse(150, 235, 1.2)},
                color="#ff5020", opacity=150, scale=1.5),
            sprite("ring", "BFX_Ring.png", q, {
                "scale": [kf(0, 0.7, "sineOut"), kf(1.2, 1.15)],
                "opacity": [kf(0, 0), kf(0.2, 170), kf(1.2, 0)]},
                color="#ff8040", opacity=0),
        ] + arrows, loop=True)


def mana_up():
    q = "loop"
    drops = [riser(q, "drop%d" % (i + 1), "BFX_ManaDrop.png", x, start, 0.6, 64, 1.2,
                   scale=0.9)
             for i, (x, start) in enumerate([(-24, 0.0), (22, 0.3), (-4, 0.6)])]
    sparks = []
    for i, (pos, t) in enumerate([([-40, 26], 0.1), ([38, -30], 0.5), ([30, 38], 0.85)]):
        sparks.append(sprite("spark%d" % (i + 1), "BFX_Spark.png", q, {
            "opacity": [kf(0, 0), kf(t, 0), kf(t + 0.12, 255), kf(t + 0.3, 0), kf(1.2, 0)],
            "scale": [kf(0, 0.5), kf(t, 0.5), kf(t + 0.12, 1.3), kf(t + 0.3, 0.6)]},
            color="#c0e8ff", opacity=0, position=pos))
    return graph(
        "Mana up (effect 5): the mana-gain buffers (5, 65-68), over the mana circle: a blue "
        "ring breathing, drops of mana rising and twinkles, about 110 points across. Loops "
        "(1.2 s) until the buffer ends.", q, 1.2, [
            sprite("glow", "BFX_Glow.png", q, {
                "scale": pulse(1.4, 1.7, 1.2), "opacity": pulse(110, 190, 1.2)},
                color="#3090ff", opacity=110, scale=1.4),
            sprite("ring", "BFX_Ring.png", q, {
                "scale": pulse(1.0, 1.12, 1.2), "opacity": pulse(150, 255, 1.2)},
                color="#70c0ff", opacity=150),
        ] + drops + sparks, loop=True)


def rebound():
    q = "loop"
    orbit = []
    for i in range(9):
        t = i * 1.4 / 8
        a = math.radians(90 - 45 * i)
        orbit.append(kf(round(t, 4), [round(62 * math.cos(a), 2), round(62 * math.sin(a), 2)]))
    return graph(
        "Rebound shield (effect 126): the rebound buffers (126-130) at the character, and "
        "the flash when a blow is sent back: a cyan bubble that breathes, a shimmer running "
        "out and a glint circling, about 150 points across. Loops (1.4 s) until the buffer "
        "ends.", q, 1.4, [
            sprite("bubble", "BFX_Shield.png", q, {
                "scale": pulse(0.98, 1.05, 1.4), "opacity": pulse(170, 235, 1.4)},
                opacity=170),
            sprite("shimmer", "BFX_Ring.png", q, {
                "scale": [kf(0, 0.9, "sineOut"), kf(0.9, 1.45), kf(1.4, 1.45)],
                "opacity": [kf(0, 0), kf(0.15, 160), kf(0.9, 0), kf(1.4, 0)]},
                color="#c0f0ff", opacity=0),
            sprite("glint", "BFX_Spark.png", q, {
                "position": orbit,
                "rotation": [kf(0, 0), kf(1.4, 360)]},
                color="#ffffff", scale=1.4, position=[0, 62]),
        ], loop=True)


# ---------------------------------------------------------------- flights


def fireball():
    q = "fly"
    return graph(
        "Fireball (effect 2): the fireball skill's bullet, flying from the player to the "
        "monster: a flickering ball of fire about 80 points across with an ember trail. "
        "Loops (0.4 s) while the bullet flies; the bullet stops the trail when it lands.",
        q, 0.4, [
            emitter("trail", "particles/fireball-trail.plist"),
            sprite("glow", "BFX_Glow.png", q, {
                "scale": pulse(1.25, 1.45, 0.4), "opacity": pulse(170, 230, 0.4)},
                color="#ff7020", opacity=190, scale=1.3),
            sprite("ball", "BFX_Fireball.png", q, {
                "rotation": [kf(0, 0), kf(0.4, 360)], "scale": pulse(1.0, 1.1, 0.4)},
                blend="alpha"),
            sprite("flicker", "BFX_Fireball.png", q, {
                "rotation": [kf(0, 0), kf(0.4, -360)], "opacity": pulse(90, 170, 0.4)},
                scale=0.75, opacity=120),
        ], loop=True)


def rock():
    q = "fly"
    return graph(
        "Rock (effect 9): the monster's thrown rock flying at the player: a tumbling rock "
        "about 56 points across with a dust trail. Loops (0.5 s) while the bullet flies.",
        q, 0.5, [
            emitter("dust", "particles/rock-dust.plist"),
            sprite("rock", "BFX_Rock.png", q, {
                "rotation": [kf(0, 0), kf(0.5, 360)],
                "scale": [kf(0, [1.0, 1.0]), kf(0.25, [1.08, 0.94]), kf(0.5, [1.0, 1.0])]},
                blend="alpha"),
        ], loop=True)


def breath():
    q = "fly"
    puffs = []
    for i, (pos, rot0, col) in enumerate([([-8, 4], 0, "#ffb040"), ([8, -3], 120, "#ff7020"),
                                          ([0, 7], 240, "#ffe080")]):
        puffs.append(sprite("flame%d" % (i + 1), "BFX_Puff.png", q, {
            "rotation": [kf(0, rot0), kf(0.5, rot0 + (180 if i % 2 else -180))],
            "scale": pulse(0.7, 0.85, 0.5, phase_hi=0.1 + 0.15 * i)},
            color=col, position=pos, scale=0.7))
    return graph(
        "Dragon breath (effect 10): a billow of fire flying at the player, about 96 points "
        "across, with a flame trail. Loops (0.5 s) while the bullet flies.", q, 0.5, [
            emitter("flames", "particles/breath-trail.plist"),
            sprite("glow", "BFX_Glow.png", q, {
                "scale": pulse(1.25, 1.4, 0.5), "opacity": pulse(170, 230, 0.5)},
                color="#ff4010", opacity=190, scale=1.25),
        ] + puffs + [
            sprite("core", "BFX_Fireball.png", q, {
                "rotation": [kf(0, 0), kf(0.5, 360)]}, scale=0.7),
        ], loop=True)


def mana_fly():
    q = "fly"
    return graph(
        "Mana flight (effect 31): mana flying from an erased jewel to the mana circle: a "
        "glowing blue drop about 48 points across with a trail of sparks. Loops (0.4 s) "
        "while the bullet flies.", q, 0.4, [
            emitter("trail", "particles/mana-trail.plist"),
            sprite("glow", "BFX_Glow.png", q, {
                "scale": pulse(0.8, 0.95, 0.4), "opacity": pulse(170, 240, 0.4)},
                color="#3a90ff", opacity=200, scale=0.85),
            sprite("drop", "BFX_ManaDrop.png", q, {"scale": pulse(0.95, 1.08, 0.4)},
                   blend="alpha"),
        ], loop=True)


def coin_fly():
    q = "fly"
    return graph(
        "Coin flight (effect 32): a coin flying from an erased coin jewel to the coin "
        "counter, spinning, about 44 points across, with a gold sparkle trail. Loops "
        "(0.4 s) while the bullet flies.", q, 0.4, [
            emitter("trail", "particles/coin-trail.plist"),
            sprite("glow", "BFX_Glow.png", q, {"opacity": pulse(120, 200, 0.4)},
                   color="#ffc030", opacity=150, scale=0.8),
            sprite("coin", "BFX_Coin.png", q, {
                "scale": [kf(0, [1.0, 1.0], "sineInOut"), kf(0.1, [0.35, 1.0], "sineInOut"),
                          kf(0.2, [1.0, 1.0], "sineInOut"), kf(0.3, [0.35, 1.0], "sineInOut"),
                          kf(0.4, [1.0, 1.0])]},
                blend="alpha"),
        ], loop=True)


def attack_fly():
    q = "fly"
    return graph(
        "Strike (effect 11): a blow flying at its target, the player's normal attack from "
        "each erased skull and the monster's bite and crush: a spinning red-hot star about "
        "56 points across with an ember trail. Loops (0.4 s) while the bullet flies.", q, 0.4, [
            emitter("trail", "particles/attack-trail.plist"),
            sprite("glow", "BFX_Glow.png", q, {
                "scale": pulse(0.85, 1.0, 0.4), "opacity": pulse(190, 255, 0.4)},
                color="#ff3050", opacity=220, scale=0.9),
            sprite("star", "BFX_Burst.png", q, {
                "rotation": [kf(0, 0), kf(0.4, 180)], "scale": pulse(0.5, 0.6, 0.4)},
                color="#ffd0b0", scale=0.5),
        ], loop=True)


GRAPHS = {
    "Hit.ccbi": hit, "Claw.ccbi": claw, "Quake.ccbi": quake, "Heal.ccbi": heal,
    "MagicBoxBurst.ccbi": magic_box_burst, "AttackUp.ccbi": attack_up,
    "ManaUp.ccbi": mana_up, "Rebound.ccbi": rebound, "Fireball.ccbi": fireball,
    "Rock.ccbi": rock, "Breath.ccbi": breath, "ManaFly.ccbi": mana_fly,
    "CoinFly.ccbi": coin_fly, "AttackFly.ccbi": attack_fly,
}

# ---------------------------------------------------------------- particles


def rgba(hexcolor, alpha):
    v = int(hexcolor[1:], 16)
    return [round(((v >> 16) & 255) / 255, 3), round(((v >> 8) & 255) / 255, 3),
            round((v & 255) / 255, 3), alpha]


def emitter_plist(note, texture, count, duration, rate, life, life_var, size, end_size,
                  start, end, speed=0, speed_var=0, angle=90, angle_var=180, gravity=(0, 0),
                  pos_var=(0, 0), additive=True, spin_var=0, radial=0, colour_var=(0, 0, 0)):
    d = {
        "maxParticles": count, "duration": duration, "emissionRate": rate,
        "particleLifespan": life, "particleLifespanVariance": life_var, "emitterType": 0,
        "angle": angle, "angleVariance": angle_var, "speed": speed, "speedVariance": speed_var,
        "gravityx": gravity[0], "gravityy": gravity[1], "radialAcceleration": radial,
        "sourcePositionx": 0, "sourcePositiony": 0,
        "sourcePositionVariancex": pos_var[0], "sourcePositionVariancey": pos_var[1],
        "startParticleSize": size[0], "startParticleSizeVariance": size[1],
        "finishParticleSize": end_size[0], "finishParticleSizeVariance": end_size[1],
        "rotationStart": 0, "rotationStartVariance": 180, "rotationEnd": 0,
        "rotationEndVariance": spin_var,
    }
    for key, c in (("startColor", start), ("finishColor", end)):
        for ch, v in zip(("Red", "Green", "Blue", "Alpha"), c):
            d[key + ch] = v
    for ch, v in zip(("Red", "Green", "Blue"), colour_var):
        d["startColorVariance" + ch] = v
    d["blendFuncSource"] = 770
    d["blendFuncDestination"] = 1 if additive else 771
    d["positionType"] = 0
    d["textureFileName"] = texture
    return note, d


ENDLESS = -1
PARTICLES = {
    "hit-sparks.plist": emitter_plist(
        "Sparks of a hit (Hit.ccbi): 18 thrown out at once, gone in about 0.4 s.",
        "fx-dot.png", 18, 0.05, 400, 0.28, 0.1, (14, 5), (2, 1),
        rgba("#fff0b0", 1), rgba("#ff8020", 0), speed=260, speed_var=90, radial=-300),
    "claw-sparks.plist": emitter_plist(
        "Red sparks of a claw strike (Claw.ccbi), thrown down and right along the marks.",
        "fx-dot.png", 16, 0.08, 220, 0.3, 0.1, (12, 4), (2, 1),
        rgba("#ffd0c0", 1), rgba("#ff2020", 0), speed=220, speed_var=80, angle=-40,
        angle_var=30, pos_var=(20, 20), radial=-200),
    "quake-dust.plist": emitter_plist(
        "Dust and grit of a quake (Quake.ccbi): a short burst that falls back, gone by 0.7 s.",
        "fx-puff.png", 30, 0.1, 300, 0.45, 0.12, (30, 10), (54, 12),
        rgba("#b89a74", 0.85), rgba("#806650", 0), speed=170, speed_var=60, angle=90,
        angle_var=180, gravity=(0, -260), pos_var=(40, 40), additive=False, spin_var=180),
    "heal-sparkle.plist": emitter_plist(
        "Green sparkles rising from a heal (Heal.ccbi), over by 0.75 s.",
        "taken-gem.png", 24, 0.2, 120, 0.45, 0.1, (22, 8), (6, 2),
        rgba("#d0ffd8", 1), rgba("#40ff70", 0), speed=90, speed_var=40, angle=90,
        angle_var=35, gravity=(0, 80), pos_var=(40, 20), spin_var=180),
    "magicbox-burst.plist": emitter_plist(
        "Stars of the magic box burst (MagicBoxBurst.ccbi): 40 at once in many colours.",
        "taken-gem.png", 40, 0.06, 700, 0.5, 0.12, (30, 10), (8, 3),
        rgba("#ffc0ff", 1), rgba("#ffd040", 0), speed=300, speed_var=100, radial=-260,
        spin_var=360, colour_var=(0, 0.4, 0.3)),
    "fireball-trail.plist": emitter_plist(
        "Embers trailing a fireball (Fireball.ccbi); endless, the bullet stops it on landing.",
        "fx-dot.png", 40, ENDLESS, 90, 0.32, 0.08, (30, 8), (6, 3),
        rgba("#ffd060", 0.95), rgba("#e02000", 0), speed=20, speed_var=15, pos_var=(8, 8)),
    "breath-trail.plist": emitter_plist(
        "Flames trailing a dragon's breath (Breath.ccbi); endless, stopped on landing.",
        "fx-puff.png", 40, ENDLESS, 70, 0.4, 0.1, (40, 10), (70, 12),
        rgba("#ffb040", 0.9), rgba("#a01000", 0), speed=25, speed_var=15, pos_var=(12, 12),
        spin_var=180),
    "rock-dust.plist": emitter_plist(
        "Dust trailing a thrown rock (Rock.ccbi); endless, stopped on landing.",
        "fx-puff.png", 24, ENDLESS, 45, 0.35, 0.08, (22, 6), (40, 8),
        rgba("#a89478", 0.6), rgba("#786450", 0), speed=10, speed_var=8, pos_var=(8, 8),
        additive=False, spin_var=180),
    "mana-trail.plist": emitter_plist(
        "Blue sparks trailing a mana flight (ManaFly.ccbi); endless, stopped on landing.",
        "fx-dot.png", 24, ENDLESS, 70, 0.26, 0.06, (16, 5), (3, 1),
        rgba("#a0d8ff", 1), rgba("#2060ff", 0), speed=15, speed_var=10, pos_var=(6, 6)),
    "coin-trail.plist": emitter_plist(
        "Gold sparkles trailing a coin flight (CoinFly.ccbi); endless, stopped on landing.",
        "taken-gem.png", 20, ENDLESS, 50, 0.28, 0.06, (18, 5), (4, 2),
        rgba("#fff2a0", 1), rgba("#ffa010", 0), speed=15, speed_var=10, pos_var=(8, 8),
        spin_var=180),
    "attack-trail.plist": emitter_plist(
        "Embers trailing the skull strike (AttackFly.ccbi); endless, stopped on landing.",
        "fx-dot.png", 30, ENDLESS, 80, 0.25, 0.06, (20, 6), (4, 2),
        rgba("#ffb0a0", 1), rgba("#ff1040", 0), speed=15, speed_var=10, pos_var=(5, 5)),
}


def plist_text(note, d):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
           '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           "<!-- %s Written by tools/artgen/battle_effects.py; edit it there. -->" % note,
           '<plist version="1.0">', "<dict>"]
    for k, v in d.items():
        if isinstance(v, str):
            val = "<string>%s</string>" % v
        elif isinstance(v, int) and not isinstance(v, bool):
            val = "<integer>%d</integer>" % v
        else:
            val = "<real>%s</real>" % repr(float(v))
        out.append("    <key>%s</key>%s" % (k, val))
    out += ["</dict>", "</plist>", ""]
    return "\n".join(out)


def main():
    if len(sys.argv) != 2:
        print("usage: battle_effects.py <resource folder>", file=sys.stderr)
        return 2
    root = sys.argv[1]
    for name, make in GRAPHS.items():
        path = os.path.join(root, "effect", name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(json.dumps(make(), indent=1) + "\n")
        print("battle_effects: effect/" + name)
    for name, (note, d) in PARTICLES.items():
        path = os.path.join(root, "particles", name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(plist_text(note, d))
        print("battle_effects: particles/" + name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
