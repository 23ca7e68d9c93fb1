"""The road to a battle: the mode screen (MS), the chapter list (BGS) and its
row (BGS01), the stage grid (SGS) and its tile (SGS01), the difficulty dialog
(ND) and the item screen (Item).

Rows and tiles are laid out in their own coordinates (a row is 438 x 202 with
its origin at the bottom left; a tile's graph is shifted by (-93, -90) by the
code, so its centre is at (93, 90)). The code moves each row's and tile's
button into a menu of its own that is added after the graph, so a button's
picture draws over the graph: the row frame is a window the picture shows
through, and what must show above a tile's button is in the tile's graph.
"""
from uikit import (UI_SHEET, backdrop, badge, button, dim, graph, icon_button, icon_control,
                   image, label, layer, menu, node, number, panel, plate, sprite)

MENU_SHEET = "scene/Menus.plist"
TOP_Y = 890
BOTTOM_Y = 90
RIBBON = "UI_Title_Ribbon.png"


def title(text, y=TOP_Y, x=320):
    return sprite(RIBBON, (x, y - 4), name="title ribbon",
                  children=[label(text, (180, 44), "heading", name="title")])


def coins(tag, pos=None):
    """The player's coins: a plate, the coin badge and a number the code writes.
    By default under the top bar (beside the title it would cover the ribbon's
    tail), a little flattened to fit between the ribbon and the list below."""
    x, y = pos or (530, 818)
    flat = {} if pos else {"scale": [1, 0.92]}
    return node((0, 0), name="coins", children=[
        plate((x, y), "Dark", name="coin plate", **flat),
        badge("Coin", (x - 62, y), scale=0.75),
        number("0", (x + 14, y), tag=tag, name="coin count", color="gold")])


def bottom_row(settings, role, share, role_shift=True):
    """Settings, role info (the code moves it 120 points left) and share."""
    role_x = 380 if role_shift else 260
    return [icon_control("Settings", (140, BOTTOM_Y), tag=settings),
            icon_control("Info", (role_x, BOTTOM_Y), tag=role),
            icon_control("Share", (500, BOTTOM_Y), tag=share, enabled=False)]


# ------------------------------------------------------------------ mode


def mode_screen():
    # The code moves the three mode buttons down by 41, 61 and 85 points.
    story, endless, challenge = (400, 500 + 41), (400, 375 + 61), (400, 250 + 85)
    return graph(layer([
        node((0, 0), name="logo", children=[
            label("Borrels", (190, 870), "title", "gold", name="logo title"),
            label("jewel battles", (190, 824), "body", "textDim", name="logo subtitle")]),
        menu([button("Story", story, tag=1001, style="green"),
              button("Endless", endless, tag=1002, style="blue"),
              button("Challenge", challenge, tag=1003, style="red"),
              button("Versus", (400, 130), tag=1004, style="blue", enabled=False)],
             tag=1000, name="modes"),
    ]), sheets=[UI_SHEET])


# ------------------------------------------------------------- chapters


def chapter_list():
    return graph(layer([
        backdrop(),
        title("Chapters"),
        icon_control("Back", (60, TOP_Y), tag=1001),
        coins(1002),
        node((560, 500), name="scroll", children=[
            sprite("UI_Scroll_Track.png", (8, -15), tag=2002, name="scroll track"),
            sprite("UI_Scroll_Thumb.png", (8, 249), tag=2001, name="scroll thumb")]),
    ] + bottom_row(1003, 1005, 1006)), sheets=[UI_SHEET, MENU_SHEET])


def chapter_row():
    return graph(node((0, 0), name="chapter row", children=[
        sprite("BGS_RowBack.png", (219, 101), name="row face"),
        image("scene/chapter_1.png", (219, 122), tag=2000, name="chapter picture", scale=0.95),
        label("Chapter", (219, 38), "body", tag=1030, name="chapter name"),
        sprite("UI_Badge_Lock.png", (219, 118), tag=1031, name="lock", scale=1.6),
        menu([{"type": "MenuItemImage", "tag": 1024, "name": "row button",
               "normal": "BGS_Row.png", "selected": "BGS_Row_Down.png",
               "position": [219, 101]}], name="row menu"),
    ]), sheets=[UI_SHEET, MENU_SHEET])


# --------------------------------------------------------------- stages


def stage_grid():
    return graph(layer([
        backdrop(),
        title("Stages"),
        icon_control("Back", (60, TOP_Y), tag=1000),
        coins(1001),
        label("Tap a stage to play it", (200, 818), "small", "textDim", name="hint"),
    ] + bottom_row(1003, 1005, 1006)), sheets=[UI_SHEET, MENU_SHEET])


def stage_tile():
    stars = [(58, 42), (93, 34), (128, 42)]
    return graph(node((0, 0), name="stage tile", children=[
        menu([{"type": "MenuItemImage", "tag": 1000, "name": "stage button",
               "normal": "SGS_Tile.png", "selected": "SGS_Tile_Down.png",
               "disabled": "SGS_Tile_Locked.png", "position": [93, 90]}], name="tile menu"),
        node((0, 0), name="empty stars", children=[
            badge("Star_Empty", p, scale=0.55, name="empty star") for p in stars]),
        badge("Star", stars[0], scale=0.55, tag=1001, name="star 1"),
        badge("Star", stars[1], scale=0.55, tag=1002, name="star 2"),
        badge("Star", stars[2], scale=0.55, tag=1003, name="star 3"),
        plate((93, 100), "Small", name="number plate", tag=1004, scale=0.8),
    ]), sheets=[UI_SHEET, MENU_SHEET, "scene/SGS01.plist"])


def difficulty_dialog():
    return graph(layer([
        dim(),
        panel((320, 470), file="scene/UI_Panel_Large.png", name="panel"),
        title("Difficulty", y=735),
        menu([button("Easy", (320, 600), tag=1001, style="green"),
              button("Normal", (320, 475), tag=1002, style="blue"),
              button("Hard", (320, 350), tag=1003, style="red")],
             tag=1000, name="difficulties"),
        label("Win a stage to open its next difficulty", (320, 245), "small", "textDim",
              dimensions=(440, 60), name="why locked"),
    ]), sheets=[UI_SHEET])


# ----------------------------------------------------------------- items


def item_screen():
    # The slots, their prices, the chosen item's name and its description all sit
    # inside the panel's rim.
    slots = [(150, 530), (320, 530), (490, 530)]
    children = [
        backdrop(),
        icon_control("Back", (60, TOP_Y), tag=1000),
        sprite(RIBBON, (320, TOP_Y - 4), name="stage ribbon",
               children=[label("Stage", (180, 44), "body", tag=1002, name="stage name")]),
        menu([icon_button("Help", (580, TOP_Y), tag=4001)], name="help menu"),
        coins(1001, (320, 800)),
        image("scene/UI_Panel_Large.png", (320, 446), tag=1014, name="panel",
              scale=[1.12, 0.68]),
        # The endless mode writes its note here in black, so the strip is light.
        sprite("ITEM_Note.png", (323, 673), name="note strip"),
        label("Choose items for this battle", (323, 673), "small", "textDark", tag=1013,
              name="hint"),
    ]
    items = []
    for i, (x, y) in enumerate(slots):
        items.append({"type": "MenuItemImage", "tag": 1004 + i, "name": "slot %d" % i,
                      "normal": "ITEM_Slot.png", "selected": "ITEM_Slot_Down.png",
                      "position": [x, y]})
    children.append(menu(items + [button("Start", (320, 196), tag=1008, style="green")],
                         name="slots"))
    for i, (x, y) in enumerate(slots):
        children += [
            sprite("UI_Badge_Box.png", (x, y + 2), tag=2014 + i, name="slot %d icon" % i),
            sprite("ITEM_NotChosen.png", (x + 48, y + 50), tag=2024 + i,
                   name="slot %d not chosen" % i),
            plate((x, y - 94), "Small", name="slot %d price plate" % i),
            label("", (x, y - 94), "small", "gold", tag=2000 + i, name="slot %d text" % i),
        ]
    children += [
        label("", (320, 384), "heading", "gold", tag=1100, name="item name"),
        label("", (320, 318), "small", tag=1007, name="item description",
              dimensions=(420, 70)),
    ]
    children += bottom_row(1009, 1011, 1012)
    return graph(layer(children), sheets=[UI_SHEET, MENU_SHEET])


GRAPHS = {
    "scene/MS.ccbi": mode_screen,
    "scene/BGS.ccbi": chapter_list,
    "scene/BGS01.ccbi": chapter_row,
    "scene/SGS.ccbi": stage_grid,
    "scene/SGS01.ccbi": stage_tile,
    "scene/ND.ccbi": difficulty_dialog,
    "scene/Item.ccbi": item_screen,
}
