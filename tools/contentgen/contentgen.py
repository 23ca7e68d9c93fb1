#!/usr/bin/env python3
"""Generates the long, regular parts of the game tables: the endless levels.

Owned rows (everything else in the exports is left byte for byte):
  StageInfo.txt           endless stage rows  L*100 + 1001 + j  (level L = 1.., j = 0..9)
  NPCInfo.txt             the monsters of those rows (NPC ID = stage row ID)
  DropBoxEndlessMode.txt  every row: drop box L belongs to endless level L
  TxtInfo.txt             endless stage names 1801.. and endless monster names 1450..1464

Usage:
  tools/contentgen/contentgen.py [--data Resources/data] [--levels 50] [--check]

--check writes nothing and exits with 1 when an export differs from what the
generator makes (the build's data test runs it this way).
Standard library only; the exports stay tab-separated with CR LF line ends.
"""

import argparse
import os
import sys

LEVELS = 50
SLOTS = 10  # stage rows per endless level; the endless screen picks one of them

# Monster kinds in slot order (slot j uses kind j % 5), with their images.
KINDS = ["Slime", "Goblin", "Bat", "Golem", "Treant"]

# Names per tier: text IDs 1450 + 5 * tier + kind.
TIER_PREFIX = ["Wild", "Fierce", "Ancient"]
NAME_TEXT_BASE = 1450

# Skills per tier and kind: (normal attack, further skill, further skill); -1 none.
# Tier 1 bites and throws rocks; tier 2 adds a guard (rebound) or a column burn;
# tier 3 brings the heavy blows (53, 54) and the board tremor (56).
SKILLS = [
    [(51, -1, -1), (51, 52, -1), (51, 52, -1), (52, 53, -1), (53, 56, -1)],
    [(51, 52, -1), (51, 52, 55), (51, 52, 54), (52, 53, 55), (53, 56, 54)],
    [(51, 53, 56), (51, 54, 55), (51, 54, 53), (52, 54, 55), (53, 54, 56)],
]

# Stage names per block of ten levels: text IDs 1801..
AREA_TEXT_BASE = 1801
AREA_NAMES = ["Endless Road", "Endless Woods", "Endless Caves", "Endless Peaks", "Endless Abyss"]

# Drop boxes: items 101-109 in groups 1-9, a piece of equipment in group 10.
DROP_ITEMS = list(range(101, 110))
# Equipment by tier (ID per kind: weapon, armour, head).
EQUIP_TIERS = [(1, 4, 7), (2, 5, 8), (3, 6, 9), (10, 11, 12)]


def tier_of(level):
    if level <= 10:
        return 0
    if level <= 25:
        return 1
    return 2


def equip_tier(level):
    """The drop box's piece of equipment: tier 1 to level 10, tier 2 to 20,
    tier 3 to 35, then the dragon tier."""
    for tier, last in enumerate((10, 20, 35)):
        if level <= last:
            return tier
    return 3


def stage_id(level, slot):
    return 1001 + 100 * level + slot


def npc_stats(level, slot):
    """Hit points and attack of the monster at a level and slot.

    Levels 1-5 keep the first hand-made values (322 HP, attack 9 at 1101; +90 HP
    and +3 attack per level; +12 HP per slot, +1 attack every third slot). From
    level 6 the hit points grow quadratically and from level 11 the attack by 2
    per level, so a run gets out of reach long before the last level.
    """
    hp = 322 + 90 * (level - 1) + 3 * max(0, level - 5) ** 2 + 12 * slot
    attack = 9 + 3 * (min(level, 10) - 1) + 2 * max(0, level - 10) + (slot + 1) // 3
    return hp, attack


def stage_coin(level):
    return 55 + 15 * (level - 1)


def stage_rows(levels):
    rows = []
    for level in range(1, levels + 1):
        area = AREA_TEXT_BASE + min((level - 1) // 10, len(AREA_NAMES) - 1)
        for slot in range(SLOTS):
            sid = stage_id(level, slot)
            cells = [sid, 0, area, "", 0, 0, 0, 0, 0, 0, sid] + [0] * 7
            cells += [stage_coin(level), -1, -1, level, 0]
            rows.append((sid, cells))
    return rows


def npc_rows(levels):
    rows = []
    for level in range(1, levels + 1):
        tier = tier_of(level)
        for slot in range(SLOTS):
            kind = slot % len(KINDS)
            sid = stage_id(level, slot)
            hp, attack = npc_stats(level, slot)
            image = "scene/Npc%s.ccbi" % KINDS[kind]
            cells = [sid, 0, NAME_TEXT_BASE + 5 * tier + kind, image, hp, attack]
            cells += list(SKILLS[tier][kind])
            rows.append((sid, cells))
    return rows


def drop_rows(levels):
    """Chances are ascending thresholds in 1/10000 (the first group whose
    threshold exceeds the roll wins; a roll above them all takes any group)."""
    rows = []
    for level in range(1, levels + 1):
        share = 700  # each item: 7 % of the rolls
        top = min(1 + level // 5, 5)  # most items dropped at once
        cells = [level]
        for k, item in enumerate(DROP_ITEMS):
            cells += [item, share * (k + 1), 1, top]
        equip_share = 200 + 100 * (level // 5)  # 2 % at level 1, 12 % at level 50
        equip = EQUIP_TIERS[equip_tier(level)][level % 3]
        cells += [equip, share * len(DROP_ITEMS) + equip_share, 1, 1]
        rows.append((level, cells))
    return rows


def text_rows():
    rows = []
    for tier, prefix in enumerate(TIER_PREFIX):
        for kind, name in enumerate(KINDS):
            tid = NAME_TEXT_BASE + 5 * tier + kind
            rows.append((tid, [tid, "%s %s" % (prefix, name)]))
    for i, name in enumerate(AREA_NAMES):
        rows.append((AREA_TEXT_BASE + i, [AREA_TEXT_BASE + i, name]))
    return rows


def is_endless_stage(i):
    return 1101 <= i <= stage_id(99, SLOTS - 1) and 1 <= i % 100 <= SLOTS


def in_range(lo, hi):
    return lambda i: lo <= i <= hi


def render(cells):
    return "\t".join(str(c) for c in cells)


def merge(lines, blocks):
    """lines: the export's lines (header first). blocks: (owns(id), rows) pairs.

    Each block's rows go where its first owned row was or, when the export has
    none yet, before the first row with a higher ID (at the end otherwise).
    Lines that no block owns are kept exactly.
    """
    header, body = lines[0], lines[1:]

    def row_id(line):
        try:
            return int(line.split(b"\t", 1)[0])
        except ValueError:
            return None

    ids = [row_id(line) for line in body]
    present = [any(i is not None and owns(i) for i in ids) for owns, _ in blocks]
    out = [header]
    placed = [False] * len(blocks)

    def place(b):
        if not placed[b]:
            out.extend(render(c).encode("utf-8") for _, c in blocks[b][1])
            placed[b] = True

    for line, rid in zip(body, ids):
        owner = None
        if rid is not None:
            owner = next((b for b, (owns, _) in enumerate(blocks) if owns(rid)), None)
        if owner is not None:
            place(owner)
            continue
        for b, (_, rows) in enumerate(blocks):
            if not present[b] and rid is not None and rows and rows[0][0] < rid:
                place(b)
        out.append(line)
    for b in range(len(blocks)):
        place(b)
    return out


def process(path, blocks, check):
    with open(path, "rb") as f:
        data = f.read()
    if data[:1] == b"\x80":
        sys.exit("contentgen: %s is scrambled; keep generated tables in plain text" % path)
    lines = data.split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    new = b"\r\n".join(merge(lines, blocks)) + b"\r\n"
    if new == data:
        return False
    if not check:
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(new)
        os.replace(tmp, path)
    return True


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    default_data = os.path.normpath(os.path.join(here, "..", "..", "Resources", "data"))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--data", default=default_data, help="folder of the table exports")
    ap.add_argument("--levels", type=int, default=LEVELS, help="endless levels to make")
    ap.add_argument("--check", action="store_true", help="only report differences")
    args = ap.parse_args(argv)
    if not 1 <= args.levels <= 99:
        sys.exit("contentgen: --levels must be 1 to 99")

    tables = [
        ("StageInfo.txt", [(is_endless_stage, stage_rows(args.levels))]),
        ("NPCInfo.txt", [(is_endless_stage, npc_rows(args.levels))]),
        ("DropBoxEndlessMode.txt", [(lambda i: True, drop_rows(args.levels))]),
        ("TxtInfo.txt", [(in_range(NAME_TEXT_BASE, NAME_TEXT_BASE + 14), text_rows()[:15]),
                         (in_range(AREA_TEXT_BASE, AREA_TEXT_BASE + 8), text_rows()[15:])]),
    ]
    changed = []
    for name, blocks in tables:
        path = os.path.join(args.data, name)
        if process(path, blocks, args.check):
            changed.append(name)
    if args.check:
        for name in changed:
            print("contentgen: %s differs from the generator's output" % name)
        return 1 if changed else 0
    for name in changed:
        print("contentgen: wrote %s" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
