#!/usr/bin/env python3
"""Writes the battle's character graphs and the skill-icon graphs from the
descriptions below:

    Resources/scene/PlayerHead.ccbi    the hero (the head graph of the battle,
                                       the dialogs and the role screen)
    Resources/scene/Npc*.ccbi          one graph per monster of the NPC table
    Resources/skillIcon/*.ccbi         one icon per skill of the skill table

    python3 tools/artgen/characters.py Resources

The pictures come from tools/artgen/creatures.json (run `ninja artgen_run`
after changing it); this script reads their sizes and foot points from there,
so each graph's origin sits at its character's feet, centred. Output is
deterministic.

Every character graph has, on the picture "body" and a white additive copy of
it, "flash" (normally transparent), and for a flyer a "shadow" on the ground:
  "idle"    autoplay, loops: the character breathes, bobs or sways
  "attack"  the attack face, a wind-up and a lunge towards the foe (the hero
            faces right, the monsters left), then back; chains to "idle"
  "hit"     the hurt face, a flash, a red tint and a shake away from the blow;
            chains to "idle"
"attack" and "hit" end (the completion callback fires) before "idle" resumes.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def kf(t, v, easing=None):
    k = {"time": round(t, 4), "value": v}
    if easing:
        k["easing"] = easing
    return k


def load_pictures():
    with open(os.path.join(HERE, "creatures.json")) as f:
        return json.load(f)["pictures"]


def anchor_of(pictures, frame):
    """The sprite anchor that puts the figure's origin (its feet) at the node's position."""
    p = dict(pictures[frame])
    while "extends" in p:  # a kin's picture keeps its kind's size and feet unless it says
        base = pictures[p["extends"]]
        p = dict(base, **{k: v for k, v in p.items() if k != "extends"})
        if "extends" not in base:
            p.pop("extends", None)
    w, h = p["size"]
    ox, oy = p.get("origin", [w / 2, 16])
    return [round(ox / w, 5), round(oy / h, 5)]


# How each character moves at rest. `bob`: points up and down; `breathe`:
# [sx, sy] at the top of a breath; `sway`: degrees each way; `period`: seconds.
CHARACTERS = [
    {"file": "scene/PlayerHead.ccbi", "sheet": "scene/PlayerHead.plist",
     "frame": "role_head_normal.png", "attackFrame": "role_head_attack.png",
     "hitFrame": "role_head_behit.png", "facing": 1,
     "note": "the hero, a young knight (bust), facing right",
     "period": 2.4, "bob": 3, "breathe": [1.0, 1.018], "sway": 0},
    {"file": "scene/NpcSlime.ccbi", "sheet": "scene/NpcSlime.plist", "frame": "NPC_Slime.png",
     "attackFrame": "NPC_Slime_Attack.png",
     "hitFrame": "NPC_Slime_Hit.png", "facing": -1,
     "note": "slime: squashes and stretches as it wobbles",
     "period": 1.2, "bob": 0, "breathe": [1.05, 0.95], "sway": 0, "stretch": [0.96, 1.05]},
    {"file": "scene/NpcBat.ccbi", "sheet": "scene/NpcBat.plist", "frame": "NPC_Bat.png",
     "attackFrame": "NPC_Bat_Attack.png",
     "hitFrame": "NPC_Bat_Hit.png", "shadow": "NPC_Bat_Shadow.png", "facing": -1,
     "note": "bat: hovers, bobbing and beating its wings",
     "period": 0.8, "bob": 10, "breathe": [0.95, 1.03], "sway": 2},
    {"file": "scene/NpcGoblin.ccbi", "sheet": "scene/NpcGoblin.plist", "frame": "NPC_Goblin.png",
     "attackFrame": "NPC_Goblin_Attack.png",
     "hitFrame": "NPC_Goblin_Hit.png", "facing": -1,
     "note": "goblin: shifty breathing, a small hop of impatience",
     "period": 1.4, "bob": 3, "breathe": [1.01, 1.03], "sway": 1.0},
    {"file": "scene/NpcTreant.ccbi", "sheet": "scene/NpcTreant.plist", "frame": "NPC_Treant.png",
     "attackFrame": "NPC_Treant_Attack.png",
     "hitFrame": "NPC_Treant_Hit.png", "facing": -1,
     "note": "treant: sways slowly like a tree in the wind",
     "period": 2.8, "bob": 0, "breathe": [1.0, 1.015], "sway": 2.5},
    {"file": "scene/NpcGolem.ccbi", "sheet": "scene/NpcGolem.plist", "frame": "NPC_Golem.png",
     "attackFrame": "NPC_Golem_Attack.png",
     "hitFrame": "NPC_Golem_Hit.png", "facing": -1,
     "note": "golem: slow, heavy breathing",
     "period": 2.2, "bob": 0, "breathe": [1.02, 1.02], "sway": 0},
    {"file": "scene/NpcDragon.ccbi", "sheet": "scene/NpcDragon.plist", "frame": "NPC_Dragon.png",
     "attackFrame": "NPC_Dragon_Attack.png",
     "hitFrame": "NPC_Dragon_Hit.png", "facing": -1,
     "note": "dragon: deep breaths, chest rising",
     "period": 1.8, "bob": 2, "breathe": [1.015, 1.03], "sway": 0},
    {"file": "scene/NpcDummy.ccbi", "sheet": "scene/NpcDummy.plist", "frame": "NPC_Dummy.png",
     "hitFrame": "NPC_Dummy_Hit.png", "facing": -1,
     "note": "training dummy: rocks gently on its post",
     "period": 2.0, "bob": 0, "breathe": [1.0, 1.0], "sway": 3},
    {"file": "scene/NpcYeti.ccbi", "sheet": "scene/NpcYeti.plist", "frame": "NPC_Yeti.png",
     "attackFrame": "NPC_Yeti_Attack.png",
     "hitFrame": "NPC_Yeti_Hit.png", "facing": -1,
     "note": "yeti: heavy, shaggy breaths, swaying on its feet",
     "period": 2.0, "bob": 2, "breathe": [1.03, 1.02], "sway": 1.5},
    {"file": "scene/NpcWraith.ccbi", "sheet": "scene/NpcWraith.plist", "frame": "NPC_Wraith.png",
     "attackFrame": "NPC_Wraith_Attack.png",
     "hitFrame": "NPC_Wraith_Hit.png", "shadow": "NPC_Wraith_Shadow.png", "facing": -1,
     "note": "wraith: floats slowly up and down, its cloak swaying",
     "period": 2.6, "bob": 14, "breathe": [0.98, 1.03], "sway": 2},
]

# Kin of the monsters above, met later in the story: each moves as its kind
# (the graph of "kind" above) and wears its own pictures, NPC_<name>*.png of
# creatures.json. Extra keys change the kind's moves.
KIN = [
    ("ShardSlime", "Slime", "shard slime: wobbles, its crystal shards glinting", {}),
    ("EmberSlime", "Slime", "ember slime: wobbles, glowing with heat", {"period": 1.0}),
    ("GoblinChief", "Goblin", "goblin chief: a proud, slow sway under its crown",
     {"period": 1.8, "bob": 2}),
    ("ForgeGoblin", "Goblin", "forge goblin: shifty breathing, hammer at the ready", {}),
    ("FireBat", "Bat", "fire bat: hovers, beating its burning wings", {"period": 0.7}),
    ("SnowBat", "Bat", "snow bat: hovers, bobbing and beating its frosted wings", {}),
    ("ShadowBat", "Bat", "shadow bat: hovers slower than its kin, trailing smoke",
     {"period": 1.0, "bob": 12, "sway": 3}),
    ("MagmaGolem", "Golem", "magma golem: slow, heavy breathing, smouldering", {}),
    ("FrostGolem", "Golem", "frost golem: slow, heavy breathing", {"period": 2.4}),
    ("BoneGolem", "Golem", "bone golem: heavy breathing with a rattling sway", {"sway": 1.0}),
    ("ShadeGoblin", "Goblin", "shade goblin: shifty breathing, a small hop of impatience", {}),
    ("CrystalDragon", "Dragon", "crystal dragon: deep breaths, its crystals glowing", {}),
    ("YetiElder", "Yeti", "yeti elder: slow, heavy breaths of an old beast",
     {"period": 2.4, "bob": 1}),
    ("WraithLord", "Wraith", "wraith lord: floats slowly, its royal cloak swaying", {"period": 3.0}),
]


def kin_character(name, kind, note, changes):
    base = next(c for c in CHARACTERS if c["file"] == "scene/Npc%s.ccbi" % kind)
    c = dict(base, file="scene/Npc%s.ccbi" % name, sheet="scene/Npc%s.plist" % name,
             frame="NPC_%s.png" % name, attackFrame="NPC_%s_Attack.png" % name,
             hitFrame="NPC_%s_Hit.png" % name, note=note, **changes)
    if "shadow" in base:
        c["shadow"] = "NPC_%s_Shadow.png" % name
    return c


CHARACTERS += [kin_character(*k) for k in KIN]

IDLE, ATTACK, HIT = "idle", "attack", "hit"
ATTACK_TIME, HIT_TIME = 0.6, 0.5


def idle_animations(c):
    p = c["period"]
    h = p / 2
    a = {}
    if c["bob"]:
        a["position"] = [kf(0, [0, 0], "sineInOut"), kf(h, [0, c["bob"]], "sineInOut"),
                         kf(p, [0, 0])]
    sx, sy = c["breathe"]
    if (sx, sy) != (1.0, 1.0):
        if "stretch" in c:  # squash, then stretch: a jelly's wobble
            tx, ty = c["stretch"]
            a["scale"] = [kf(0, [1, 1], "sineInOut"), kf(p * 0.25, [sx, sy], "sineInOut"),
                          kf(p * 0.75, [tx, ty], "sineInOut"), kf(p, [1, 1])]
        else:
            a["scale"] = [kf(0, [1, 1], "sineInOut"), kf(h, [sx, sy], "sineInOut"),
                          kf(p, [1, 1])]
    if c["sway"]:
        s = c["sway"]
        a["rotation"] = [kf(0, 0, "sineInOut"), kf(p * 0.25, s, "sineInOut"),
                         kf(p * 0.75, -s, "sineInOut"), kf(p, 0)]
    return a


def attack_animations(c):
    f = c["facing"]  # +1: the foe is to the right
    a = {
        "position": [kf(0, [0, 0], "sineOut"), kf(0.15, [-14 * f, 0], "expoOut"),
                     kf(0.28, [44 * f, 8]), kf(0.38, [44 * f, 8], "sineInOut"),
                     kf(ATTACK_TIME, [0, 0])],
        "scale": [kf(0, [1, 1], "sineOut"), kf(0.15, [1.06, 0.94], "expoOut"),
                  kf(0.28, [0.95, 1.07], "sineInOut"), kf(ATTACK_TIME, [1, 1])],
        "rotation": [kf(0, 0, "sineOut"), kf(0.15, -4 * f), kf(0.28, 6 * f, "sineInOut"),
                     kf(ATTACK_TIME, 0)],
    }
    if "attackFrame" in c:
        a["spriteFrame"] = [kf(0, c["attackFrame"]), kf(0.5, c["frame"])]
    return a


def hit_animations(c):
    f = c["facing"]
    back = -f  # knocked away from the foe
    a = {
        "position": [kf(0, [0, 0], "expoOut"), kf(0.06, [18 * back, 0]), kf(0.14, [-9 * back, 0]),
                     kf(0.22, [6 * back, 0]), kf(0.3, [-3 * back, 0]), kf(0.38, [0, 0])],
        "scale": [kf(0, [1, 1], "expoOut"), kf(0.06, [1.05, 0.93], "sineInOut"),
                  kf(0.25, [1, 1])],
        "color": [kf(0, "#ff7070"), kf(0.12, "#ff7070", "sineIn"), kf(0.42, "#ffffff")],
    }
    if "hitFrame" in c:
        a["spriteFrame"] = [kf(0, c["hitFrame"]), kf(0.45, c["frame"])]
    return a


def shadow_animations(c):
    """A flyer's shadow stays on the ground: smaller while the body is up, and
    under it when it lunges or is knocked back."""
    p = c["period"]
    body_attack = attack_animations(c)["position"]
    body_hit = hit_animations(c)["position"]
    on_ground = lambda keys: [dict(k, value=[k["value"][0], 0]) for k in keys]
    return {
        IDLE: {"scale": [kf(0, 1, "sineInOut"), kf(p / 2, 0.82, "sineInOut"), kf(p, 1)],
               "opacity": [kf(0, 255, "sineInOut"), kf(p / 2, 215, "sineInOut"), kf(p, 255)]},
        ATTACK: {"position": on_ground(body_attack)},
        HIT: {"position": on_ground(body_hit)},
    }


def character(c, pictures):
    anchor = anchor_of(pictures, c["frame"])
    body = {"type": "Sprite", "name": "body", "frame": c["frame"], "anchor": anchor,
            "animations": {IDLE: idle_animations(c), ATTACK: attack_animations(c),
                           HIT: hit_animations(c)}}
    # The flash: the same picture added on top, shown only at the start of "hit".
    flash_anims = {"opacity": [kf(0, 230, "easeOut"), kf(0.22, 0)]}
    if "hitFrame" in c:
        flash_anims["spriteFrame"] = [kf(0, c["hitFrame"]), kf(0.45, c["frame"])]
    flash = {"type": "Sprite", "name": "flash", "frame": c["frame"], "blend": "additive",
             "anchor": anchor, "opacity": 0, "animations": {HIT: flash_anims}}
    # The flash shakes with the body: give it the body's hit movement.
    flash["animations"][HIT]["position"] = body["animations"][HIT]["position"]
    flash["animations"][HIT]["scale"] = body["animations"][HIT]["scale"]
    children = [body, flash]
    if "shadow" in c:
        children.insert(0, {"type": "Sprite", "name": "shadow", "frame": c["shadow"],
                            "anchor": anchor_of(pictures, c["shadow"]),
                            "animations": shadow_animations(c)})
    return {
        "format": "node-graph", "version": 1,
        "_note": c["note"] + ". Origin at the feet, centred. Generated by "
                 "tools/artgen/characters.py; do not edit.",
        "spriteSheets": [c["sheet"]],
        "sequences": [
            {"name": IDLE, "duration": c["period"], "next": IDLE},
            {"name": ATTACK, "duration": ATTACK_TIME, "next": IDLE},
            {"name": HIT, "duration": HIT_TIME, "next": IDLE},
        ],
        "autoplay": IDLE,
        "root": {"type": "Node", "children": children},
    }


# The skill table's icon files (column IconGraphFile) and their pictures.
ICONS = [
    ("skillIcon/Fireball.ccbi", "SkillIcon_Fireball.png", "fire ball"),
    ("skillIcon/Quake.ccbi", "SkillIcon_Quake.png", "quake"),
    ("skillIcon/Heal.ccbi", "SkillIcon_Heal.png", "heal"),
    ("skillIcon/Mirror.ccbi", "SkillIcon_Mirror.png", "mirror (rebound)"),
]


def icon(frame, what):
    return {
        "format": "node-graph", "version": 1,
        "_note": "skill icon: " + what + ". Centred on the origin. Generated by "
                 "tools/artgen/characters.py; do not edit.",
        "spriteSheets": ["skillIcon/skill_icons.plist"],
        "root": {"type": "Node", "children": [
            {"type": "Sprite", "name": "icon", "frame": frame}]},
    }


def write(root, rel, graph):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(graph, f, indent=1)
        f.write("\n")
    print("characters: " + rel)


def main(argv):
    if len(argv) != 2:
        print("usage: characters.py <resource folder>", file=sys.stderr)
        return 2
    pictures = load_pictures()
    for c in CHARACTERS:
        write(argv[1], c["file"], character(c, pictures))
    for rel, frame, what in ICONS:
        write(argv[1], rel, icon(frame, what))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
