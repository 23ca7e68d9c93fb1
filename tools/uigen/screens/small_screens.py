"""The small screens: the daily sign-in's cells (SignIn), the settings screen
(SystemSet), the message box (MessageBox) and the interlude between endless
battles (TempScene).

The sign-in and the settings screens draw their main pictures in code at fixed
places (the board, the sign button, the panel, the logo plaque, the slider
parts); these graphs hold what goes on top: texts, cells, buttons and the
credits window. Texts come from the game's text table (Resources/data/
TxtInfo.txt), read here so the graphs show the table's words.
"""

from uikit import (txt, UI_SHEET, backdrop, badge, dim, graph, icon_button, icon_control, image, label,
                   layer, menu, node, number, sprite, button)

SIGN_SHEET = "scene/SignIn.plist"
RIBBON = "UI_Title_Ribbon.png"




def ribbon_title(text, pos, tag=None):
    # Longer titles take smaller sizes so that they stay on the ribbon's body
    # (300 points; a letter is about 0.62 of the size wide).
    size = "heading" if len(text) <= 12 else "body" if len(text) <= 15 else "small"
    return sprite(RIBBON, (pos[0], pos[1] - 4), name="title ribbon",
                  children=[label(text, (180, 44), size, tag=tag, name="title")])


# ------------------------------------------------------------------ sign-in

# Day k's slot; its cell and stamp sit at the slot + (30, 15) (screen points).
SLOTS = [(145, 580), (265, 580), (385, 580), (500, 580), (190, 400), (320, 400), (445, 400)]
STAMP_OFFSET = (30, 15)
# The sign button: a menu at (310, 95) on the board, which is 600 x 720 at (320, 480).
SIGN_BUTTON = (20 + 310, 120 + 95)


def sign_in():
    cells = []
    for day, (x, y) in enumerate(SLOTS, start=1):
        cx, cy = x + STAMP_OFFSET[0], y + STAMP_OFFSET[1]
        cells.append(node((cx, cy), name="day %d" % day, children=[
            sprite("SignIn_Cell.png", (0, 0), tag=1220 + day, name="cell"),
            label("Day %d" % day, (0, 52), "small", tag=1200 + day, name="day name"),
            badge("Coin", (0, 4), scale=1.1),
            label(str(200 + 100 * (day - 1)), (0, -44), "body", "gold", tag=1210 + day,
                  name="reward"),
            # Points down at today's cell.
            sprite("UI_Arrow.png", (0, 104), tag=1230 + day, name="today mark", rotation=90,
                   scale=0.7, visible=False),
        ]))
    return graph(layer([
        ribbon_title(txt(700), (320, 790), tag=1300),
        *cells,
        label(txt(702), (SIGN_BUTTON[0], SIGN_BUTTON[1] + 3), "button", tag=1301,
              name="sign title"),
        menu([icon_button("Back", (566, 786), tag=1002, name="close")], name="close menu"),
    ], name="sign-in"), sheets=[UI_SHEET, SIGN_SHEET],
        note="The daily sign-in's cells, title and close button, over the board the code "
             "draws. Written by tools/uigen.")


# ----------------------------------------------------------------- settings

CREDITS_VIEW = (340, 270)
CREDITS_AT = (150, 42)  # bottom-left of the credits window


def settings():
    return graph(layer([
        label("Borrels", (320, 794), "title", "goldLight", name="logo title"),
        icon_control("Back", (60, 900), tag=1000),
        label(txt(713), (320, 635), "heading", "gold", name="volume heading"),
        # Each slider's name above its track's left end.
        label(txt(710), (265, 550), "body", anchor=[0, 0.5], name="music"),
        label(txt(711), (265, 430), "body", anchor=[0, 0.5], name="sound"),
        label("0", (548, 510), "body", "gold", tag=3001, name="music value"),
        label("0", (548, 390), "body", "gold", tag=3002, name="sound value"),
        # Between the sound slider and the credits window, both fixed: the smaller type
        # leaves air on either side.
        label(txt(712), (320, 327), "body", "gold", name="credits heading"),
        {"type": "ScrollView", "tag": 2001, "name": "credits", "viewSize": list(CREDITS_VIEW),
         "size": list(CREDITS_VIEW), "direction": "vertical", "position": list(CREDITS_AT)},
    ], name="settings"), sheets=[UI_SHEET],
        note="The settings screen's texts, back button and credits window, over the panel, "
             "logo and sliders the code adds. Written by tools/uigen.")


# -------------------------------------------------------------- message box

PAGE_AT = (320, 480)


def page(tag, title, body, extra=()):
    return node(PAGE_AT, tag=tag, name="page %d" % tag, children=[
        image("scene/UI_Panel_Large.png", (0, 0), name="panel"),
        ribbon_title(title, (0, 262)),
    ] + list(extra) + [body])


def page_text(text, y=110, height=180):
    return label(text, (0, y), "body", tag=1003, name="text", dimensions=[420, height])


def message_box():
    # Page coordinates: the panel's centre is (0, 0); the answers stack below the text.
    pages = [
        page(100, txt(742), page_text("")),
        page(101, txt(743), page_text(txt(744), 80, 120), [badge("Diamond", (0, 180), scale=1.4)]),
        page(102, txt(742), page_text(txt(745))),
        page(103, txt(746),
             number("0", (20, 98), "title", "gold", tag=1003, name="price", anchor=[0, 0.5]),
             [label(txt(747), (0, 170), "body", name="question"),
              badge("Diamond", (-30, 100), scale=1.2)]),
        page(104, txt(748), page_text(txt(749), 80, 120), [badge("Coin", (0, 180), scale=1.4)]),
    ]
    buttons = menu([
        button(txt(740), (320, 420), tag=1001, style="green"),
        button(txt(741), (320, 300), tag=1002, style="red"),
    ], tag=1000, name="buttons")
    return graph(layer([dim(120)] + pages + [buttons], name="message box"), sheets=[UI_SHEET],
                 note="The message box: five pages (the code shows one) and the two answers. "
                      "Written by tools/uigen.")


# --------------------------------------------------------------- interlude


def interlude():
    return graph(layer([
        backdrop(),
        ribbon_title(txt(720), (320, 600)),
        label("Level 1", (320, 500), "title", "gold", tag=1001, name="level"),
        label(txt(722), (320, 420), "body", "textDim", name="hint"),
    ], name="interlude"), sheets=[UI_SHEET],
        note="Between two endless battles: the level coming next. Written by tools/uigen.")


GRAPHS = {
    "scene/SignIn.ccbi": sign_in,
    "scene/SystemSet.ccbi": settings,
    "scene/MessageBox.ccbi": message_box,
    "scene/TempScene.ccbi": interlude,
}
