#!/usr/bin/env python3
"""Generates the game tables' content: the story (from the readable rows of
story.py) and the endless levels.

Owned rows (everything else in the exports is left byte for byte):
  ChapterInfo.txt         every row: chapter c, its name 1000 + c, scene/chapter_c.png
  ChapterList.txt         every row: the stages of each chapter
  StageInfo.txt           story rows c*100 + k*10 + d (difficulty d + 1 = 1..3) and
                          endless stage rows  L*100 + 1001 + j  (level L = 1.., j = 0..9)
  NPCInfo.txt             the monsters of those rows (NPC ID = stage row ID)
  DialogInfo.txt          the story's lines 5000 + 200c + 20k + 1.. (opening) and
                          + 11.. (closing); the challenge's 6001.. stay hand-made
  DropBoxEndlessMode.txt  every row: drop box L belongs to endless level L
  TxtInfo.txt             chapter names 1001.., stage names 1000 + s, story monster
                          names (story_monster_text), dialog lines (ID of the line),
                          endless stage names 1801.. and endless monster names 1450..1464

Usage:
  tools/contentgen/contentgen.py [--data Resources/data] [--levels 50] [--check]

--check writes nothing and exits with 1 when an export differs from what the
generator makes (the build's data test runs it this way).
Standard library only; the exports stay tab-separated with CR LF line ends.
"""

import argparse
import os
import sys

import story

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

# Higher difficulties: monster HP x1.5 and x2.1 (to tens), attack +4 and +8,
# pay x2 and x3.
DIFFICULTY_HP = (1.0, 1.5, 2.1)
DIFFICULTY_ATTACK = (0, 4, 8)
DIFFICULTY_COINS = (1, 2, 3)
MAX_LINES = 9  # dialog lines of an opening or a closing
# Text IDs that the story's patterns must not reach (the hand-made or endless
# rows in between): endless monster names, the dummy, items, equipment, skills,
# endless and challenge stage names.
RESERVED_TEXTS = [(1450, 1464), (1490, 1490), (1501, 1509), (1551, 1559), (1600, 1899)]


def story_stage_id(chapter, k):
    return chapter * 100 + k * 10


def story_monster_text(chapter, k):
    """Chapters 1-4 name their monsters 1400 + 10c + k; from chapter 5 on,
    1420 + 10c + k, past the endless names 1450-1464."""
    return (1400 if chapter <= 4 else 1420) + 10 * chapter + k


def dialog_first(chapter, k, closing):
    return 5000 + 200 * chapter + 20 * k + (11 if closing else 1)


def is_story_stage(i):
    return 110 <= i <= 899 and i % 10 <= 2 and i % 100 >= 10


def is_story_dialog(i):
    return 5201 <= i <= 6999 and (i - 5000) % 200 >= 20


def scaled_hp(hp, d):
    return int(hp * DIFFICULTY_HP[d] / 10 + 0.5) * 10


def check_story():
    chapters = story.CHAPTERS
    if not 1 <= len(chapters) <= 6:
        sys.exit("contentgen: the story needs 1 to 6 chapters")
    for c, (_, stages) in enumerate(chapters, 1):
        if not 1 <= len(stages) <= 9:
            sys.exit("contentgen: chapter %d needs 1 to 9 stages" % c)
        for k, st in enumerate(stages, 1):
            ids = [1000 + story_stage_id(c, k), story_monster_text(c, k)]
            for lo, hi in RESERVED_TEXTS:
                if any(lo <= i <= hi for i in ids):
                    sys.exit("contentgen: chapter %d stage %d: text %s is taken" % (c, k, ids))
            for lines in st[4], st[5]:
                if not 2 <= len(lines) <= MAX_LINES:
                    sys.exit("contentgen: chapter %d stage %d: 2 to %d lines a talk" % (c, k, MAX_LINES))
                if any(who not in (story.HERO, story.FOE) for who, _ in lines):
                    sys.exit("contentgen: chapter %d stage %d: a line by nobody" % (c, k))
            if st[3] is not None and st[3][0] not in ("skill", "equip"):
                sys.exit("contentgen: chapter %d stage %d: reward %r" % (c, k, st[3]))


def story_stages():
    """(chapter, k, stage ID, stage) in play order."""
    for c, (_, stages) in enumerate(story.CHAPTERS, 1):
        for k, st in enumerate(stages, 1):
            yield c, k, story_stage_id(c, k), st


def chapter_rows():
    return [(c, [c, 1000 + c, "chapter_%d.png" % c, 0]) for c in range(1, len(story.CHAPTERS) + 1)]


def chapter_list_rows():
    rows = []
    for c, (_, stages) in enumerate(story.CHAPTERS, 1):
        ids = [story_stage_id(c, k) for k in range(1, len(stages) + 1)]
        rows.append((c, [c, len(ids)] + ids + [""] * (30 - len(ids))))
    return rows


def story_stage_rows():
    rows = []
    for c, k, s, (_, _, coins, reward, opening, closing) in story_stages():
        skill = reward[1] if reward and reward[0] == "skill" else -1
        equip = reward[1] if reward and reward[0] == "equip" else -1
        o, z = dialog_first(c, k, False), dialog_first(c, k, True)
        for d in range(3):
            cells = [s + d, c, 1000 + s, "", 0, o, o + len(opening) - 1, z, z + len(closing) - 1]
            cells += [0, s + d] + [0] * 7 + [coins * DIFFICULTY_COINS[d], skill, equip, 0, 0]
            rows.append((s + d, cells))
    return rows


def story_npc_rows():
    rows = []
    for c, k, s, (_, (_, graph, hp, attack, skills), _, _, _, _) in story_stages():
        skills = list(skills) + [-1] * (3 - len(skills))
        for d in range(3):
            cells = [s + d, 0, story_monster_text(c, k), "scene/Npc%s.ccbi" % graph,
                     scaled_hp(hp, d), attack + DIFFICULTY_ATTACK[d]] + skills
            rows.append((s + d, cells))
    return rows


def story_dialogs():
    """(line ID, left or right, speaker, text) of every story line."""
    for c, k, s, (_, _, _, _, opening, closing) in story_stages():
        for closing_talk, lines in (False, opening), (True, closing):
            first = dialog_first(c, k, closing_talk)
            for n, (who, text) in enumerate(lines):
                hero = who == story.HERO
                yield first + n, 0 if hero else 1, 1 if hero else s, text


def dialog_rows():
    return [(i, [i, side, who, i]) for i, side, who, _ in story_dialogs()]


def story_text_rows():
    rows = [(1000 + c, [1000 + c, name]) for c, (name, _) in enumerate(story.CHAPTERS, 1)]
    for c, k, s, (name, (monster, _, _, _, _), _, _, _, _) in story_stages():
        rows.append((1000 + s, [1000 + s, name]))
        rows.append((story_monster_text(c, k), [story_monster_text(c, k), monster]))
    rows += [(i, [i, text]) for i, _, _, text in story_dialogs()]
    return sorted(rows)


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


def row_id(line):
    try:
        return int(line.split(b"\t", 1)[0])
    except ValueError:
        return None


def merge_sorted(lines, owns, rows):
    """Drops the lines whose ID owns() accepts and puts rows (sorted by ID) in
    among the kept lines by ID: each before the first kept line with a higher
    ID. Kept lines stay exactly, in their order."""
    header, body = lines[0], lines[1:]
    kept = [line for line in body if row_id(line) is None or not owns(row_id(line))]
    pending = sorted(rows, key=lambda r: r[0])
    out, n = [header], 0
    for line in kept:
        rid = row_id(line)
        while rid is not None and n < len(pending) and pending[n][0] < rid:
            out.append(render(pending[n][1]).encode("utf-8"))
            n += 1
        out.append(line)
    out.extend(render(c).encode("utf-8") for _, c in pending[n:])
    return out


def process(path, passes, check):
    """passes: ("blocks", [(owns, rows)...]) for merge, ("sorted", owns, rows)
    for merge_sorted, applied in turn."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:1] == b"\x80":
        sys.exit("contentgen: %s is scrambled; keep generated tables in plain text" % path)
    lines = data.split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    for p in passes:
        lines = merge(lines, p[1]) if p[0] == "blocks" else merge_sorted(lines, p[1], p[2])
    new = b"\r\n".join(lines) + b"\r\n"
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

    check_story()
    everything = lambda i: True
    story_texts = story_text_rows()
    story_text_ids = set(i for i, _ in story_texts)
    endless_texts = [(in_range(NAME_TEXT_BASE, NAME_TEXT_BASE + 14), text_rows()[:15]),
                     (in_range(AREA_TEXT_BASE, AREA_TEXT_BASE + 8), text_rows()[15:])]
    tables = [
        ("ChapterInfo.txt", [("sorted", everything, chapter_rows())]),
        ("ChapterList.txt", [("sorted", everything, chapter_list_rows())]),
        ("StageInfo.txt", [("blocks", [(is_endless_stage, stage_rows(args.levels))]),
                           ("sorted", is_story_stage, story_stage_rows())]),
        ("NPCInfo.txt", [("blocks", [(is_endless_stage, npc_rows(args.levels))]),
                         ("sorted", is_story_stage, story_npc_rows())]),
        ("DialogInfo.txt", [("sorted", is_story_dialog, dialog_rows())]),
        ("DropBoxEndlessMode.txt", [("blocks", [(everything, drop_rows(args.levels))])]),
        ("TxtInfo.txt", [("blocks", endless_texts),
                         ("sorted", lambda i: i in story_text_ids or 1001 <= i <= 1009
                          or is_story_dialog(i), story_texts)]),
    ]
    changed = []
    for name, passes in tables:
        path = os.path.join(args.data, name)
        if process(path, passes, args.check):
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
