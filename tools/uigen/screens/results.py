"""After a battle and between battles: the story result (JieSuan) with its
three state effects (GameWin, GameLose, GamePass), the challenge result
(JieSuan02, ChallengeWin), the hero screen (RWSX) and the endless prize
board (ChouJiang). Static words come from Resources/data/TxtInfo.txt
(IDs 800-818); the numbers and names are written by the code.

Nodes whose positions the code reads or that it fills sit at the root's
origin, so their positions are screen positions.
"""

from uikit import (txt, UI_SHEET, animate, backdrop, badge, button, graph, holder, icon_button,
                   icon_control, image, kf, label, layer, menu, node, number, panel, plate, seq,
                   sprite)

RIBBON = "UI_Title_Ribbon.png"
TOP_Y = 890
EFFECT_SECONDS = 1.2




def ribbon(text, pos, tag=None, size="heading"):
    return sprite(RIBBON, (pos[0], pos[1] - 4), name="title ribbon",
                  children=[label(text, (180, 44), size, tag=tag, name="title")])


def money(kind, pos, tag, color="gold"):
    x, y = pos
    return node((0, 0), name=kind.lower(), children=[
        plate((x, y), "Dark", name=kind.lower() + " plate"),
        badge(kind, (x - 62, y), scale=0.75),
        number("0", (x + 14, y), tag=tag, name=kind.lower() + " count", color=color)])


# ---------------------------------------------------------------- effects


def state_effect(text_id, colour_top, sparkles=True, title_size="title"):
    """A result title that springs in, with sparkles round it; plays once by itself."""
    words = ribbon(txt(text_id), (0, 0), size="heading")
    words["scale"] = 1.3
    animate(words, "play", scale=[kf(0, 0.2, "backOut"), kf(0.45, 1.3)],
            opacity=[kf(0, 0), kf(0.25, 255)])
    children = [words]
    if sparkles:
        for i, (x, y) in enumerate([(-230, 40), (230, 30), (-170, -50), (190, -55)]):
            s = sprite("UI_Sparkle.png", (x, y), name="sparkle %d" % i, blend="additive",
                       color=colour_top, opacity=0)
            t0 = 0.3 + 0.12 * i
            animate(s, "play", opacity=[kf(0, 0), kf(t0, 0), kf(t0 + 0.2, 255),
                                        kf(EFFECT_SECONDS, 160)],
                    scale=[kf(0, 0.4), kf(t0, 0.4), kf(t0 + 0.3, 1.6, "easeOut"),
                           kf(EFFECT_SECONDS, 1.1)])
            children.append(s)
    return graph(node((0, 0), name="result title", children=children, cascadeOpacity=True),
                 sheets=[UI_SHEET], sequences=[seq("play", EFFECT_SECONDS)], autoplay="play",
                 note="A result state's title. Written by tools/uigen.")


def lose_effect():
    words = ribbon(txt(801), (0, 0), size="heading")
    words["color"] = [170, 160, 190]
    animate(words, "play", position=[kf(0, [0, 60], "bounceOut"), kf(0.6, [0, 0])],
            opacity=[kf(0, 0), kf(0.3, 255)])
    return graph(node((0, 0), name="result title", children=[words], cascadeOpacity=True),
                 sheets=[UI_SHEET], sequences=[seq("play", EFFECT_SECONDS)], autoplay="play",
                 note="The lost state's title. Written by tools/uigen.")


# ---------------------------------------------------------------- story result


def narrow(b, sx=0.8, sy=0.9):
    """Two wide buttons side by side overhang the panel's face: narrow them,
    the title keeping its size."""
    b["scale"] = [sx, sy]
    b["children"][0]["scale"] = [round(1 / sx, 3), round(1 / sy, 3)]
    return b

STARS = [(210, 650), (320, 672), (430, 650)]


def story_result():
    children = [
        backdrop(),
        panel((320, 470), name="panel", scale=[1.1, 1.35]),
        node((320, 800), tag=100, name="state effect"),
        node((0, 0), name="empty stars", children=[
            badge("Star_Empty", p, scale=1.6, name="empty star") for p in STARS]),
    ]
    children += [badge("Star", p, scale=1.6, tag=1002 + i, name="star %d" % (i + 1))
                 for i, p in enumerate(STARS)]
    children += [
        label(txt(809), (320, 585), "small", "textDim", name="coins caption"),
        money("Coin", (320, 540), 1001),
        label(txt(804), (320, 470), "heading", "gold", name="reward caption"),
        sprite("UI_Plate_Dark.png", (150, 370), name="reward plate", scale=[0.8, 2.3]),
        node((150, 370), tag=101, name="reward picture"),
        label("", (390, 400), "body", "gold", tag=1008, name="reward name",
              dimensions=(320, 40)),
        label("", (390, 340), "small", tag=1009, name="reward description",
              dimensions=(320, 80)),
        sprite("SFJS_DeDaoXinZhuangBei_PIC.png", (320, 265), tag=1010, name="new equipment",
               visible=False, children=[
                   label(txt(805), (160, 32), "body", "textDark", name="caption")]),
        menu([narrow(button(txt(808), (190, 185), tag=1005, style="red")),
              narrow(button(txt(806), (450, 185), tag=1006, style="green")),
              narrow(button(txt(807), (450, 185), tag=1007, style="blue"))],
             tag=2000, name="buttons"),
    ]
    return graph(layer(children), sheets=[UI_SHEET, "scene/SFJS.plist"])


def challenge_result():
    return graph(layer([
        backdrop(),
        panel((320, 480), name="panel", scale=[1.0, 0.9]),
        node((320, 720), tag=100, name="state effect"),
        label(txt(809), (320, 560), "body", "textDim", name="coins caption"),
        money("Coin", (320, 490), 1001),
        menu([button(txt(808), (320, 300), tag=1005, style="green")], tag=2000, name="buttons"),
    ]), sheets=[UI_SHEET])


# ---------------------------------------------------------------- hero screen

TABS = [(95, 460), (245, 460), (395, 460), (545, 460)]


def role_info():
    tab_items = []
    for i, (p, tid) in enumerate(zip(TABS, (811, 812, 813, 814))):
        # Four small buttons side by side, narrowed; the title keeps its size.
        b = button(txt(tid), p, tag=1110 + i, style="blue", small=True, size="small")
        b["scale"] = [0.72, 0.8]
        b["children"][0]["scale"] = [round(1 / 0.72, 3), 1.25]
        tab_items.append(b)
    values = []
    for i, (kind, tag) in enumerate((("Heart", 1007), ("Mana", 1008), ("Attack", 1009))):
        y = 700 - 62 * i
        values += [plate((450, y), "Dark", name=kind.lower() + " plate"),
                   badge(kind, (388, y), scale=0.75),
                   number("0", (464, y), tag=tag, name=kind.lower() + " value")]
    return graph(layer([
        backdrop(),
        icon_control("Back", (60, TOP_Y), tag=1000, priority=-128),
        ribbon(txt(810), (320, TOP_Y)),
        menu([icon_button("Help", (580, TOP_Y), tag=4001)], name="help menu"),
        money("Coin", (200, 800), 1005),
        money("Diamond", (440, 800), 1006, color="text"),
        sprite("UI_Plate_Dark.png", (160, 650), name="head plate", scale=[1.2, 3.0]),
        node((160, 598), tag=1002, name="head", scale=0.42),
        label("", (160, 545), "body", "gold", tag=1001, name="player name"),
    ] + values + [
        menu(tab_items, name="tabs"),
        # The table (600 x 160 at (16, 252), placed by the code) on a thin-rimmed strip.
        image("scene/RWSX_Table.png", (320, 332), name="table panel"),
        label("", (320, 195), "body", "gold", tag=1012, name="entry name"),
        label("", (320, 130), "small", tag=1013, name="entry description",
              dimensions=(560, 76)),
    ]), sheets=[UI_SHEET])


# ---------------------------------------------------------------- prize board

PANELS = [(185, 760), (320, 760), (455, 760)]


def prize_board():
    panels = []
    for k, (x, y) in enumerate(PANELS, start=1):
        panels.append(node((x, y), tag=3009 + k, name="result panel %d" % k, children=[
            sprite("UI_Plate_Dark.png", (0, 0), name="panel back", scale=[0.7, 2.2]),
            holder((0, 12), (80, 80), 3999 + k, name="prize picture"),
            number("0", (0, -40), tag=4999 + k, name="prize count", color="gold")]))
    return graph(layer([
        backdrop(),
        menu([icon_button("Back", (60, TOP_Y), tag=2002),
              button("", (-400, -400), tag=1002, style="blue", small=True, enabled=False),
              button("", (-400, -400), tag=1003, style="blue", small=True, enabled=False)],
             name="top menu"),
        ribbon(txt(815), (320, TOP_Y)),
        money("Diamond", (530, 830), 3000, color="text"),
        label("", (-400, -400), "small", tag=1004, name="unused 1004"),
        label("", (-400, -400), "small", tag=1005, name="unused 1005"),
    ] + panels + [
        image("scene/UI_Panel_Large.png", (322, 487), name="board panel", scale=[0.86, 0.8]),
        node((0, 0), tag=1000, name="board"),
        node((320, 480), tag=2000, name="no prize", children=[
            label(txt(816), (0, 0), "heading", "textDim", name="no prize words")]),
        sprite("UI_Scroll_Track.png", (560, 477), tag=1006, name="scroll track",
               scale=[1, 0.72]),
        sprite("UI_Scroll_Thumb.png", (560, 642), tag=1007, name="scroll thumb"),
        badge("Coin", (250, 250), scale=0.75),
        label("", (330, 250), "body", "gold", tag=3001, name="run coins"),
    ]), sheets=[UI_SHEET, "scene/Menus.plist"])


GRAPHS = {
    "scene/JieSuan.ccbi": story_result,
    "scene/JieSuan02.ccbi": challenge_result,
    "effect/GameWin.ccbi": lambda: state_effect(800, "goldLight"),
    "effect/GameLose.ccbi": lose_effect,
    "effect/GamePass.ccbi": lambda: state_effect(802, "gold"),
    "effect/ChallengeWin.ccbi": lambda: state_effect(803, "goldLight"),
    "scene/RWSX.ccbi": role_info,
    "scene/ChouJiang.ccbi": prize_board,
}
