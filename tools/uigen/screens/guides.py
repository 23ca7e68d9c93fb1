"""The three tutorial cards: the battle, the item screen and the role screen.
Each explains its screen in a few words and pictures. The code runs "in" when
the card opens and "out" when the player taps it (or after ten seconds); "in"
then chains into "idle", where the pointers bob.
"""
import math

from uikit import (HUD_SHEET, JEWEL_SHEET, UI_SHEET, animate, badge, dim, graph, image, kf, label,
                   layer, node, seq, sprite)

CENTRE = (320, 480)
IN, OUT, IDLE = 0.35, 0.3, 1.2

JEWEL = {
    "red": "GS_hongbaoshi_PIC_00.png", "green": "GS_lvbaoshi_PIC_00.png",
    "yellow": "GS_huangbaoshi_PIC_00.png", "blue": "GS_lanbaoshi_PIC_00.png",
    "purple": "GS_zibaoshi_PIC_00.png", "coin": "GS_jinbi_PIC_00.png",
    "skull": "GS_kulou_PIC_00.png", "box": "GS_mehe_PIC_00.png",
}


def text(words, y, x=-50, lines=2):
    """A caption right of its picture, card coordinates."""
    return label(words, (x, y), "body", "text", anchor=[0, 0.5], dimensions=[310, 36 * lines],
                 align="left", valign="center", name="caption")


def jewel(kind, at, scale=0.8):
    return sprite(JEWEL[kind], at, scale=scale, name=kind)


def pointer(at, rotation, travel=10):
    """A bobbing arrow; `rotation` clockwise from pointing right."""
    arrow = sprite("UI_Arrow.png", at, rotation=rotation, scale=0.6, name="pointer")

    r = math.radians(rotation)
    dx, dy = travel * math.cos(r), -travel * math.sin(r)
    back = [round(at[0] - dx, 2), round(at[1] - dy, 2)]
    animate(arrow, "idle", position=[kf(0, list(at), "sineInOut"), kf(IDLE / 2, back, "sineInOut"),
                                     kf(IDLE, list(at))])
    return arrow


def icon(file, at, scale=0.5):
    """A skill icon graph (another generator draws them)."""
    return {"type": "graph", "file": file, "name": "icon", "position": list(at), "scale": scale}


def card(title, sections, note, sheets):
    body = node(CENTRE, name="card", cascadeOpacity=True, children=[
        image("scene/UI_Panel_Card.png", (0, 0), name="panel"),
        sprite("UI_Title_Ribbon.png", (0, 318), name="title ribbon"),
        label(title, (0, 322), "heading", name="title"),
    ] + sections + [
        label("Tap to continue", (0, -300), "small", "textDim", name="continue"),
    ])
    animate(body, "in", scale=[kf(0, 0.7, "backOut"), kf(IN, 1.0)],
            opacity=[kf(0, 0), kf(IN * 0.6, 255)])
    animate(body, "out", scale=[kf(0, 1.0, "easeIn"), kf(OUT, 0.8)],
            opacity=[kf(0, 255), kf(OUT, 0)])
    shade = dim(160)
    animate(shade, "in", opacity=[kf(0, 0), kf(IN, 160)])
    animate(shade, "out", opacity=[kf(0, 160), kf(OUT, 0)])
    return graph(layer([shade, body], name="guide"), sheets=sheets,
                 sequences=[seq("in", IN, "idle"), seq("out", OUT), seq("idle", IDLE, "idle")],
                 note=note + " Written by tools/uigen.")


def battle_guide():
    swap = [
        jewel("red", (-250, 170)), jewel("red", (-190, 170)), jewel("blue", (-130, 170)),
        jewel("red", (-130, 230)),
        sprite("UI_HintRing.png", (-130, 200), scale=[0.6, 1.05], name="swap ring"),
        pointer((-88, 200), 180),
    ]
    legend = [
        jewel("coin", (-180, 70), 0.7), text("Coins: spend them on items", 70),
        jewel("skull", (-180, -10), 0.7), text("Skulls hit the monster", -10),
        jewel("green", (-205, -90), 0.6), jewel("purple", (-155, -90), 0.6),
        text("Gems fill your mana", -90),
    ]
    skill = [
        sprite("GS_SkillSlot.png", (-180, -200), name="skill"),
        icon("skillIcon/Fireball.ccbi", (-180, -200), 0.7),
        badge("Mana", (-150, -232), scale=0.8),
        text("Skills cost mana: tap one to cast it", -200),
    ]
    return card("How to fight",
                swap + [text("Swap jewels to line up three", 200)] + legend + skill,
                "The battle's tutorial card.", [UI_SHEET, HUD_SHEET, JEWEL_SHEET])


def item_guide():
    slots = []
    for i, x in enumerate((-235, -170, -105)):
        slots.append(sprite("GS_SkillSlot.png", (x, 190), scale=0.6, name="slot %d" % i))
        slots.append(badge("Coin", (x, 190)))
    buy = [badge("Coin", (-200, 40), scale=1.4), badge("Box", (-140, 44)),
           text("Items you do not own are bought with coins", 40)]
    start = [
        sprite("UI_Button_Green.png", (-150, -130), scale=0.6, name="start"),
        label("Start", (-150, -128), "small", name="start title"),
        pointer((-150, -62), 90),
        text("Then press Start to fight", -130),
    ]
    return card("Items", slots + [text("Pick up to three items for the next battle", 190)] +
                buy + start, "The item screen's tutorial card.", [UI_SHEET, HUD_SHEET])


def role_guide():
    skills = [sprite("GS_SkillSlot.png", (x, 190), scale=0.6, name="skill slot")
              for x in (-235, -170, -105)]
    skills += [icon("skillIcon/%s.ccbi" % f, (x, 190), 0.42)
               for f, x in (("Fireball", -235), ("Quake", -170), ("Heal", -105))]
    skills += [sprite("UI_Marker_Last.png", (-105, 214), scale=0.8, name="in use")]
    gear = [badge("Heart", (-225, 40), scale=1.3), badge("Mana", (-165, 40), scale=1.3),
            badge("Attack", (-105, 40), scale=1.3),
            text("Equipment raises hit points, mana and attack", 40)]
    buy = [badge("Diamond", (-190, -120), scale=1.4), badge("Lock", (-120, -116), scale=0.8),
           text("Buy equipment with diamonds", -120)]
    return card("Your hero", skills + [text("Choose up to three skills for battle", 190)] +
                gear + buy, "The role screen's tutorial card.", [UI_SHEET, HUD_SHEET])


GRAPHS = {
    "scene/GameScenehelp.ccbi": battle_guide,
    "scene/ItemHelp.ccbi": item_guide,
    "scene/RWSXHelp.ccbi": role_guide,
}
