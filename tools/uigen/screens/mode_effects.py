"""The game modes' effects over the battle screen: the challenge's process bar
(BuffBar, its fill picture 1090 replaced by a bar timer in code) and the
runner that moves along it (Effect_startrun), the endless prize card that
flips in (Effect_Card: node 100 takes the prize's icon, label 1000 its count)
and the box that opens after it (Effect_Box_Open). The card and the box each
have one timeline that ends, which moves the endless ending on.
"""
from uikit import (HUD_SHEET, UI_SHEET, animate, badge, graph, holder, image, kf, label, node,
                   number, plate, seq, sprite)

CARD_SECONDS = 1.6
BOX_SECONDS = 1.2


def buff_bar():
    # Centred on node 130 (x 320): 640 wide so the runner's -320..+320 spans it.
    return graph(node((0, 0), name="process bar", children=[
        # A thin bar along the board's top edge, clear of the jewels.
        sprite("GS_HpBar_Frame.png", (0, 8), name="trough", scale=[2.4, 0.7]),
        sprite("GS_HpBar_Player.png", (0, 8), tag=1090, name="fill picture", scale=[2.4, 0.7],
               visible=False),
    ]), sheets=[HUD_SHEET], note="The challenge's process bar. Written by tools/uigen.")


def runner():
    star = badge("Star", (0, 0), name="runner star", scale=0.8)
    animate(star, "spin", rotation=[kf(0, 0), kf(1.0, 360)])
    return graph(node((0, 0), name="runner", children=[star]), sheets=[UI_SHEET],
                 sequences=[seq("spin", 1.0, "spin")], autoplay="spin",
                 note="Runs along the process bar as the value grows. Written by tools/uigen.")


def card():
    # A portrait card over the board: the title, the prize's icon large in the
    # middle (code adds it to node 100), its count below in a plate.
    face = node((320, 470), name="card", children=[
        image("scene/UI_Panel_Card.png", (0, 0), name="card face", scale=0.55),
        label("Prize!", (0, 140), size="title", name="card title"),
        node((0, 20), name="prize icon scale", scale=1.6,
             children=[holder((0, 0), (80, 80), 100, name="prize icon")]),
        plate((0, -110), kind="Small", name="count plate", children=[
            number("1", (60, 24), size="heading", tag=1000, name="prize count")]),
    ], cascadeOpacity=True)
    animate(face, "flip", scale=[kf(0, [0.05, 1.0], "backOut"), kf(0.35, [1.0, 1.0]),
                                 kf(1.3, [1.0, 1.0], "easeIn"), kf(CARD_SECONDS, [0.05, 0.05])],
            opacity=[kf(0, 0), kf(0.2, 255), kf(1.3, 255), kf(CARD_SECONDS, 0)])
    root = node((0, 0), name="prize card", children=[face], cascadeOpacity=True)
    return graph(root, sheets=[HUD_SHEET, UI_SHEET], sequences=[seq("flip", CARD_SECONDS)],
                 autoplay="flip",
                 note="The endless prize card; its timeline's end moves the ending on. "
                      "Written by tools/uigen.")


def box_open():
    box = badge("Box", (0, 0), name="box", scale=2.0)
    animate(box, "open", scale=[kf(0, 1.2, "backOut"), kf(0.3, 2.0), kf(0.6, 2.4, "easeIn"),
                                kf(BOX_SECONDS, 0.2)],
            rotation=[kf(0, -8), kf(0.15, 8), kf(0.3, -8), kf(0.45, 0)],
            opacity=[kf(0, 255), kf(0.8, 255), kf(BOX_SECONDS, 0)])
    burst = sprite("UI_Sparkle.png", (0, 0), name="burst", blend="additive", opacity=0, scale=0.5)
    animate(burst, "open", scale=[kf(0, 0.5), kf(0.6, 0.5, "easeOut"), kf(BOX_SECONDS, 4.0)],
            opacity=[kf(0, 0), kf(0.6, 0), kf(0.7, 255), kf(BOX_SECONDS, 0)])
    return graph(node((0, 0), name="box opening", children=[box, burst]), sheets=[UI_SHEET],
                 sequences=[seq("open", BOX_SECONDS)], autoplay="open",
                 note="The endless drop box opening after the card. Written by tools/uigen.")


GRAPHS = {
    "effect/BuffBar.ccbi": buff_bar,
    "effect/Effect_startrun.ccbi": runner,
    "effect/Effect_Card.ccbi": card,
    "effect/Effect_Box_Open.ccbi": box_open,
}
