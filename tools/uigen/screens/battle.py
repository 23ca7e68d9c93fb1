"""The battle screen and its overlays: the HUD over the board (GameScene), the
pause panel (ZT), the story dialog (DH) and the skill-ready glows.

The board fills x 16..624, y 24..632 (DefaultJewelPanel.lua); everything else
lives above it. Tags are what the battle code looks nodes up by, so each one
keeps its number and kind; nodes whose positions the code reads or copies
(holders, slots, anchors, the hidden bar pictures) sit directly in the root
or in a parent at the root's origin, so their positions are screen positions.
"""
from uikit import (HUD_SHEET, JEWEL_SHEET, UI_SHEET, animate, backdrop, badge, bar, dim, graph,
                   holder, icon_button, icon_control, image, kf, label, layer, menu, node, number,
                   panel, plate, row, seq, sprite, button)

# Where things stand (screen points).
PLAYER_AT = (100, 662)       # the player's feet
NPC_AT = (544, 662)          # the monster's feet
FIGURE_SCALE = 0.7           # the holders shrink the 0.6-scaled figures to fit the HUD
PLAYER_HIT = (100, 730)
NPC_HIT = (544, 730)
TOP_Y = 918
BAR_Y = 858
MANA_AT = (320, 836)
ATTACK_Y = 816
# The skills sit high enough that the challenge's bar (CHALLENGE_BAR) fits
# between their cost plates and the board's top edge.
SKILLS = row(3, 320, 724, 98)
# The challenge's process bar: its runner travels -320..288 from here, so at
# 0.8 the star stays on screen (x 64..550), and the bar lies above the board.
CHALLENGE_BAR = (320, 655)
CHALLENGE_BAR_SCALE = 0.8
NPC_SKILLS = [(404, 818), (446, 818), (488, 818)]


def fighter(side):
    at, hit, tag_holder, tag_hit, tag_buff = (
        (PLAYER_AT, PLAYER_HIT, 1001, 1015, 116) if side == "player" else
        (NPC_AT, NPC_HIT, 1002, 1016, 117))
    return [
        sprite("GS_Stand.png", (at[0], at[1] + 6), name=side + " stand", scale=0.85),
        node(at, tag=tag_holder, name=side + " holder", scale=FIGURE_SCALE),
        node(hit, tag=tag_hit, name=side + " hit point"),
        node(hit, tag=tag_buff, name=side + " attack-buffer anchor"),
    ]


def hp_bar(side):
    if side == "player":
        x, fill, tags, labels = 136, "GS_HpBar_Player.png", (1003, 1004), (1006, 1008)
        heart_x = 30
    else:
        x, fill, tags, labels = 504, "GS_HpBar_Npc.png", (1009, 1010), (1012, 1014)
        heart_x = 610
    return [
        bar((x, BAR_Y), fill, tags[0], tags[1], name=side + " hp"),
        badge("Heart", (heart_x, BAR_Y)),
        number("0", (x - 6, BAR_Y + 1), "small", tag=labels[0], name=side + " hp", anchor=[1, 0.5]),
        label("/", (x, BAR_Y + 1), "small", name=side + " hp slash"),
        number("0", (x + 6, BAR_Y + 1), "small", tag=labels[1], name=side + " max hp",
               anchor=[0, 0.5]),
    ]


def attack(side):
    if side == "player":
        return [badge("Attack", (34, ATTACK_Y)),
                number("0", (56, ATTACK_Y), tag=1005, name="player attack", anchor=[0, 0.5])]
    return [badge("Attack", (606, ATTACK_Y)),
            number("0", (584, ATTACK_Y), tag=1011, name="npc attack", anchor=[1, 0.5])]


def top_row():
    return [
        plate((186, TOP_Y), "Dark", scale=0.8, name="coin plate"),
        node((126, TOP_Y), tag=1082, name="coin slot", children=[badge("Coin", (0, 0))]),
        number("0", (150, TOP_Y), tag=1083, name="coins", color="gold", anchor=[0, 0.5]),
        plate((456, TOP_Y), "Small", name="time plate"),
        badge("Clock", (416, TOP_Y)),
        number("Time", (470, TOP_Y), tag=1070, name="time"),
        # Only the endless mode shows the drop box (its plate is the icon's child)
        # and its count, between the coins and the time.
        sprite("UI_Badge_Box.png", (286, TOP_Y + 2), tag=1084, name="drop box", visible=False,
               scale=0.8, children=[plate((77, 25.5), "Small", name="drop-box plate", z=-1,
                                          scale=1.25)]),
        number("0", (316, TOP_Y), tag=1085, name="drop-box count", anchor=[0, 0.5],
               visible=False),
        icon_control("Pause", (592, TOP_Y - 6), tag=1071, priority=-128),
    ]


def mana():
    return [
        sprite("GS_Mana_Frame.png", MANA_AT, name="mana frame"),
        node(MANA_AT, tag=1019, name="mana circle", children=[
            sprite("GS_Mana_Fill.png", (0, 0), tag=1017, name="mana picture", visible=False)]),
        badge("Mana", (MANA_AT[0], MANA_AT[1] + 24), scale=0.7),
        number("0", (MANA_AT[0], MANA_AT[1] - 8), "number", tag=1018, name="mana"),
    ]


def skill_buttons():
    items = [icon_button("Help", (48, TOP_Y - 6), tag=4001, name="tutorial")]
    for i, at in enumerate(SKILLS):
        items.append({"type": "MenuItemImage", "tag": 1041 + 10 * i, "name": "skill %d" % i,
                      "normal": "GS_SkillSlot.png", "selected": "GS_SkillSlot_Down.png",
                      "disabled": "GS_SkillSlot_Grey.png", "position": list(at)})
    return [menu(items, name="buttons")]


def skill_overlays():
    out = []
    for i, (x, y) in enumerate(SKILLS):
        out.append(holder((x, y), (80, 80), 1040 + 10 * i, name="skill %d icon" % i))
    for i, (x, y) in enumerate(SKILLS):
        out.append(node((x, y), tag=120 + i, name="skill %d cool-down" % i, children=[
            sprite("GS_CD_Overlay.png", (0, 0), tag=2004 + i, name="cool-down picture",
                   visible=False)]))
    for i, (x, y) in enumerate(SKILLS):
        out.append(sprite("UI_Plate_Small.png", (x + 30, y - 38), scale=[0.5, 0.62],
                          name="skill %d cost plate" % i))
        out.append(badge("Mana", (x + 14, y - 38), scale=0.55))
        out.append(number("0", (x + 40, y - 38), "small", tag=1042 + 10 * i, color="tipMana",
                          name="skill %d cost" % i))
    # The skill-ready effects are added here by code, at the buttons' places.
    out.append(node((0, 0), tag=112, name="player ready effects"))
    return out


def npc_skills():
    out = [sprite("GS_NpcSkill_Slot.png", at, scale=0.85, name="npc skill %d" % i)
           for i, at in enumerate(NPC_SKILLS)]
    for i, at in enumerate(NPC_SKILLS):
        out.append(node(at, tag=123 + i, name="npc skill %d cool-down" % i, children=[
            sprite("GS_CD_Overlay_Small.png", (0, 0), tag=2001 + i, name="cool-down picture",
                   visible=False, scale=0.85)]))
    out.append(node((0, 0), tag=111, name="npc ready effects", children=[
        holder(at, (40, 40), 1030 + i, name="npc ready %d" % i) for i, at in enumerate(NPC_SKILLS)]))
    return out


def game_scene():
    arena = backdrop("scene/GS_Backdrop.png")
    arena["tag"] = 1000  # a story battle shows its chapter's own backdrop here
    children = [arena]
    children += fighter("player") + fighter("npc")
    children += hp_bar("player") + hp_bar("npc")
    children += attack("player") + attack("npc")
    children += mana()
    children += top_row()
    children += skill_buttons()
    children += skill_overlays()
    children += npc_skills()
    children += [
        node(CHALLENGE_BAR, tag=130, name="challenge bar holder", scale=CHALLENGE_BAR_SCALE),
        number("", (604, CHALLENGE_BAR[1]), "small", tag=1081, name="challenge buff level",
               color="gold"),
        node((320, 420), tag=115, name="box-opening holder"),
    ]
    return graph(layer(children, name="battle"), sheets=[UI_SHEET, HUD_SHEET],
                 note="The battle screen over the board: the fighters facing each other, their "
                      "bars, the mana circle, the skill buttons and the top row (coins, time, "
                      "drop box, tutorial and pause). Written by tools/uigen.")


# ------------------------------------------------------------------ pause


def pause_panel():
    # The code moves 1001 down by 90, hides 1002 and moves 1004 up by 90, so the
    # panel is laid out for 1001 at 510 and 1004 at 390.
    jewels = ["GS_hongbaoshi_PIC_00.png", "GS_lvbaoshi_PIC_00.png", "GS_huangbaoshi_PIC_00.png",
              "GS_lanbaoshi_PIC_00.png", "GS_zibaoshi_PIC_00.png"]
    deco = [sprite(f, at, scale=0.6, name="jewel") for f, at in zip(jewels, row(5, 320, 632, 64))]
    return graph(layer([
        dim(150),
        panel((320, 490)),
        sprite("UI_Title_Ribbon.png", (320, 752), name="title ribbon"),
        label("Paused", (320, 756), "heading", name="title"),
    ] + deco + [
        menu([
            button("Resume", (320, 600), tag=1001, style="green"),
            button("Restart", (320, 450), tag=1002, style="blue"),
            button("Leave", (320, 300), tag=1004, style="red"),
        ], name="buttons"),
        label("The monster will not wait long!", (320, 262), "small", "textDim", name="hint"),
    ], name="pause"), sheets=[UI_SHEET, JEWEL_SHEET],
        note="The pause panel. Written by tools/uigen.")


# ----------------------------------------------------------------- dialog


def dialog():
    left, right = (170, 300), (470, 300)

    # The plate is 248 wide: a name of two words ("Training Dummy") must fit
    # on one line, so the type is a step below body and the box nearly as wide.
    def name_label(tag, at):
        return label("", at, 24, "goldLight", tag=tag, name="name %d" % (tag - 2006),
                     dimensions=[232, 44]) | {
            "children": [sprite("UI_Plate_Name.png", (116, 22), z=-1, name="name plate")]}

    more = sprite("UI_Marker_More.png", (578, 70), tag=2004, name="more")
    animate(more, "idle", position=[kf(0, [578, 72], "sineInOut"), kf(0.5, [578, 62], "sineInOut"),
                                    kf(1.0, [578, 72])])
    last = sprite("UI_Marker_Last.png", (578, 68), tag=2005, name="last")
    animate(last, "idle", scale=[kf(0, 1.0, "sineInOut"), kf(0.5, 1.12, "sineInOut"), kf(1.0, 1.0)])
    return graph(layer([
        dim(110),
        sprite("DH_Back.png", (left[0], left[1] + 150), tag=2000, name="back 0"),
        sprite("DH_Back.png", (right[0], right[1] + 150), tag=2001, name="back 1"),
        node(left, tag=2003, name="holder 0"),
        node(right, tag=2002, name="holder 1"),
        panel((320, 160), "scene/UI_Panel_Dialog.png", name="text box"),
        name_label(2006, (left[0], 292)),
        name_label(2007, (right[0], 292)),
        label("", (320, 150), "body", "textDark", tag=2009, name="text",
              dimensions=[540, 150], align="left", valign="top"),
        more, last,
    ], name="dialog"), sheets=[UI_SHEET], sequences=[seq("idle", 1.0, "idle")], autoplay="idle",
        note="The story dialog: speaker 0 on the left, speaker 1 on the right, the line in the "
             "box below. Written by tools/uigen.")


# ---------------------------------------------------------------- effects


def ready_player():
    glow = sprite("GS_Ready_Glow.png", (0, 0), name="glow", blend="additive", opacity=60)
    animate(glow, "loop", opacity=[kf(0, 40, "sineInOut"), kf(0.8, 150, "sineInOut"),
                                   kf(1.6, 40)],
            scale=[kf(0, 0.97, "sineInOut"), kf(0.8, 1.03, "sineInOut"), kf(1.6, 0.97)])
    spark = sprite("UI_Sparkle.png", (-40, 40), name="sparkle", blend="additive", opacity=0)
    animate(spark, "loop",
            position=[kf(0, [-40, 42]), kf(0.8, [40, 42]), kf(1.6, [42, -40])],
            opacity=[kf(0, 0), kf(0.3, 200), kf(1.3, 200), kf(1.6, 0)],
            rotation=[kf(0, 0), kf(1.6, 180)])
    return graph(node((0, 0), name="skill ready", children=[glow, spark]), sheets=[HUD_SHEET,
                                                                                    UI_SHEET],
                 sequences=[seq("loop", 1.6, "loop")], autoplay="loop",
                 note="Glow round a player's skill button; plays by itself. Written by "
                      "tools/uigen.")


def ready_npc():
    glow = sprite("GS_Ready_Glow_Small.png", (0, 0), name="glow", blend="additive", opacity=60)
    animate(glow, "loop", opacity=[kf(0, 50, "sineInOut"), kf(0.7, 170, "sineInOut"),
                                   kf(1.4, 50)],
            scale=[kf(0, 0.9, "sineInOut"), kf(0.7, 1.05, "sineInOut"), kf(1.4, 0.9)])
    return graph(node((0, 0), name="npc skill ready", children=[glow]), sheets=[HUD_SHEET],
                 sequences=[seq("loop", 1.4, "loop")], autoplay="loop",
                 note="Glow round one of the monster's skills; plays by itself. Written by "
                      "tools/uigen.")


GRAPHS = {
    "scene/GameScene.ccbi": game_scene,
    "scene/ZT.ccbi": pause_panel,
    "scene/DH.ccbi": dialog,
    "effect/Effect_CD_Ready_01.ccbi": ready_player,
    "effect/Effect_CD_Ready_02.ccbi": ready_npc,
}
