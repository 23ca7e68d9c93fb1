"""The UI kit for node graphs: helpers that write our JSON node-graph nodes
(docs/node-graph-format.md) in the house style, so every screen shares one
palette, one face and the same buttons, panels and bars.

Colours and type come from tools/artgen/ui.json (the same file the pictures are
drawn from); the pictures are the frames of the kit's sheets:

    scene/UI.plist           buttons, icon buttons, badges, plates, markers
    scene/GameSceneUI.plist  the battle HUD: bars, mana circle, skill slots
    scene/*.png              panels and backdrops (single pictures)

A screen module (tools/uigen/screens/<name>.py) builds dictionaries with these
helpers and lists them in GRAPHS = {"scene/Name.ccbi": function}; uigen.py
writes them. Positions are design points (640 x 960, origin bottom left).

The helpers refuse what would not read on a phone: text below the kit's
smallest size, buttons shorter than 88 points.
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
KIT_SOURCE = os.path.join(HERE, "..", "artgen", "ui.json")

with open(KIT_SOURCE, encoding="utf-8") as _f:
    _KIT = json.load(_f)

PALETTE = {k: v for k, v in _KIT["palette"].items() if not k.startswith("_")}
TYPE = {k: v for k, v in _KIT["type"].items() if not k.startswith("_")}
FONT = TYPE["font"]

UI_SHEET = "scene/UI.plist"
HUD_SHEET = "scene/GameSceneUI.plist"
JEWEL_SHEET = "iphone4/jewels2.plist"

SCREEN_W, SCREEN_H = 640, 960
MIN_TEXT = TYPE["small"]
MIN_BUTTON_H = 88
BITMAP_FONT_SIZE = 24  # LabelBMFont draws at this size; the kit scales it

# Sizes of the kit's pictures the layout helpers need (points).
WIDE_BUTTON = (280, 100)
SMALL_BUTTON = (200, 96)
ICON_BUTTON = (96, 96)


class KitError(ValueError):
    pass


# ------------------------------------------------------------------ texts

TEXT_TABLE = os.path.join(HERE, "..", "..", "Resources", "data", "TxtInfo.txt")
_TEXTS = None


def txt(text_id):
    """A text of the text table (Resources/data/TxtInfo.txt) by ID, so a graph's
    fixed captions come from the same table the code's texts do."""
    global _TEXTS
    if _TEXTS is None:
        _TEXTS = {}
        with open(TEXT_TABLE, encoding="utf-8") as f:
            for line in f.read().splitlines()[1:]:
                cells = line.split("\t")
                if len(cells) >= 2 and cells[0].strip().lstrip("-").isdigit():
                    _TEXTS[int(cells[0])] = cells[1]
    if text_id not in _TEXTS:
        raise KitError("text %d is not in TxtInfo.txt" % text_id)
    return _TEXTS[text_id]


def colour(name):
    """A palette colour by name, or a literal "#rrggbb"."""
    if name.startswith("#"):
        return name
    if name not in PALETTE:
        raise KitError("no palette colour '%s'" % name)
    return PALETTE[name]


def size_of(name):
    """A type size by name ("body", "small", ...) or a number."""
    if isinstance(name, str) and name not in TYPE:
        raise KitError("no type size '%s' (known: %s)" % (name, ", ".join(sorted(TYPE))))
    s = TYPE[name] if isinstance(name, str) else name
    if s < MIN_TEXT:
        raise KitError("text of %s points is below the kit's smallest size %s" % (s, MIN_TEXT))
    return s


def _put(node, tag=None, name=None, **props):
    if tag is not None:
        node["tag"] = tag
    if name:
        node["name"] = name
    for k, v in props.items():
        if v is None:
            continue
        if k == "color":
            v = colour(v)
        node[k] = v
    return node


def node(pos=(0, 0), tag=None, name=None, children=None, **props):
    n = _put({"type": "Node"}, tag, name, **props)
    n["position"] = list(pos)
    if children:
        n["children"] = list(children)
    return n


def layer(children, **props):
    return _put({"type": "Layer", "children": list(children)}, **props)


def graph(root, sheets=(), sequences=(), autoplay=None, note=None):
    g = {"format": "node-graph", "version": 1}
    if note:
        g["_note"] = note
    if sheets:
        g["spriteSheets"] = list(sheets)
    if sequences:
        g["sequences"] = list(sequences)
    if autoplay:
        g["autoplay"] = autoplay
    g["root"] = root
    return g


def seq(name, duration, next=None):
    s = {"name": name, "duration": duration}
    if next:
        s["next"] = next
    return s


def kf(t, v, easing=None):
    k = {"time": t, "value": v}
    if easing:
        k["easing"] = easing
    return k


def animate(n, sequence, **props):
    """Adds keyframes for one sequence: animate(node, "in", opacity=[kf(...)])."""
    n.setdefault("animations", {}).setdefault(sequence, {}).update(props)
    return n


# ---------------------------------------------------------------- pictures


def sprite(frame, pos, tag=None, name=None, children=None, **props):
    n = _put({"type": "Sprite", "frame": frame}, tag, name, **props)
    n["position"] = list(pos)
    if children:
        n["children"] = list(children)
    return n


def image(file, pos, tag=None, name=None, children=None, **props):
    n = _put({"type": "Sprite", "image": file}, tag, name, **props)
    n["position"] = list(pos)
    if children:
        n["children"] = list(children)
    return n


def holder(pos, size, tag, name=None, children=None):
    """An empty sprite of `size` that code fills (icons, pictures)."""
    n = _put({"type": "Sprite"}, tag, name)
    n["size"] = list(size)
    n["position"] = list(pos)
    if children:
        n["children"] = list(children)
    return n


def backdrop(file="scene/UI_Backdrop.png"):
    return image(file, (SCREEN_W / 2, SCREEN_H / 2), name="backdrop", z=-10)


def dim(opacity=170):
    return {"type": "LayerColor", "name": "dim", "color": colour("outline"), "opacity": opacity,
            "z": -20}


def panel(pos, file="scene/UI_Panel_Large.png", tag=None, name="panel", children=None, **props):
    return image(file, pos, tag, name, children, **props)


# ------------------------------------------------------------------- text


def label(text, pos, size="body", color="text", tag=None, name=None, anchor=None,
          dimensions=None, align="center", valign="center", **props):
    """A TrueType label in the house face."""
    n = _put({"type": "Label", "text": text, "font": FONT, "fontSize": size_of(size)}, tag, name,
             color=color, **props)
    if dimensions:
        n["dimensions"] = list(dimensions)
        n["alignH"] = align
        n["alignV"] = valign
    if anchor:
        n["anchor"] = list(anchor)
    n["position"] = list(pos)
    return n


def number(text, pos, size="number", color="text", tag=None, name=None, anchor=None, **props):
    """A bitmap-font label (what code writes numbers into), scaled to a type size."""
    s = size_of(size)
    n = _put({"type": "LabelBMFont", "text": text, "font": FONT}, tag, name, color=color, **props)
    if anchor:
        n["anchor"] = list(anchor)
    n["position"] = list(pos)
    if s != BITMAP_FONT_SIZE:
        n["scale"] = round(s / BITMAP_FONT_SIZE, 3)
    return n


# ---------------------------------------------------------------- buttons


def _button_frames(style, small=False):
    base = "UI_Button_Small" if small else "UI_Button_" + style.capitalize()
    return base + ".png", base + "_Down.png", base + "_Grey.png", base + "_Locked.png"


def menu(children, tag=None, priority=None, name=None):
    n = _put({"type": "Menu"}, tag, name)
    if priority is not None:
        n["touchPriority"] = priority
    n["children"] = list(children)
    return n


def button(title, pos, tag=None, style="green", small=False, enabled=True, locked=False,
           size="button", name=None, **props):
    """A titled menu button (MenuItemImage); put it in a menu(). A locked button
    shows the lock instead of its title and takes no touches."""
    normal, down, grey, lock = _button_frames(style, small)
    w, h = SMALL_BUTTON if small else WIDE_BUTTON
    if h < MIN_BUTTON_H:
        raise KitError("button '%s' is %s points tall, below %s" % (title, h, MIN_BUTTON_H))
    n = _put({"type": "MenuItemImage", "normal": lock if locked else normal, "selected": down,
              "disabled": lock if locked else grey}, tag, name or title, **props)
    if locked or not enabled:
        n["enabled"] = False
    n["position"] = list(pos)
    if not locked:
        n["children"] = [label(title, (w / 2, h / 2 + 3), size,
                               "text" if enabled else "greyLight", name="title")]
    return n


def control_button(title, pos, tag=None, style="green", small=False, enabled=True,
                   size="button", priority=None, name=None, **props):
    """A titled ControlButton (touch-up events); the title is drawn by the button."""
    normal, down, grey, _ = _button_frames(style, small)
    w, h = SMALL_BUTTON if small else WIDE_BUTTON
    n = _put({"type": "ControlButton", "title": title, "font": FONT, "fontSize": size_of(size),
              "titleColor": colour("text"),
              "titleColors": {"disabled": colour("greyLight")},
              "backgrounds": {"normal": normal, "highlighted": down, "disabled": grey},
              "preferredSize": [w, h], "zoomOnTouchDown": False}, tag, name or title, **props)
    if not enabled:
        n["enabled"] = False
    if priority is not None:
        n["touchPriority"] = priority
    n["position"] = list(pos)
    return n


ICONS = ("Back", "Settings", "Info", "Share", "Pause", "Help")


def _icon_frames(icon):
    if icon not in ICONS:
        raise KitError("no icon '%s' (known: %s)" % (icon, ", ".join(ICONS)))
    b = "UI_Icon_" + icon
    return b + ".png", b + "_Down.png", b + "_Grey.png"


def icon_button(icon, pos, tag=None, enabled=True, name=None, **props):
    """A round icon button (MenuItemImage) for a menu()."""
    normal, down, grey = _icon_frames(icon)
    n = _put({"type": "MenuItemImage", "normal": normal, "selected": down, "disabled": grey},
             tag, name or icon.lower(), **props)
    if not enabled:
        n["enabled"] = False
    n["position"] = list(pos)
    return n


def icon_control(icon, pos, tag=None, enabled=True, priority=None, name=None, **props):
    """A round icon button as a ControlButton (touch-up events, no menu)."""
    normal, down, grey = _icon_frames(icon)
    n = _put({"type": "ControlButton", "backgrounds": {"normal": normal, "highlighted": down,
                                                        "disabled": grey},
              "preferredSize": list(ICON_BUTTON), "margins": [0, 0], "zoomOnTouchDown": False},
             tag, name or icon.lower(), **props)
    if not enabled:
        n["enabled"] = False
    if priority is not None:
        n["touchPriority"] = priority
    n["position"] = list(pos)
    return n


# ------------------------------------------------------------------ HUD


def bar(pos, fill, tag_picture, tag_parent, frame="GS_HpBar_Frame.png", name="bar"):
    """A bar: its trough, and under a parent node the fill picture (hidden) that
    code replaces with a bar progress timer at the picture's place."""
    return node(pos, name=name, children=[
        sprite(frame, (0, 0), name=name + " trough"),
        node((0, 0), tag=tag_parent, name=name + " parent", children=[
            sprite(fill, (0, 0), tag=tag_picture, name=name + " picture", visible=False)])])


def badge(kind, pos, scale=None, name=None, **props):
    """UI_Badge_<kind>: Coin, Diamond, Star, Star_Empty, Lock, Attack, Heart, Clock, Box, Mana."""
    return sprite("UI_Badge_%s.png" % kind, pos, name=name or kind.lower(), scale=scale, **props)


def plate(pos, kind="Dark", name="plate", children=None, **props):
    """UI_Plate_<kind>: Dark (180 x 56), Small (120 x 48), Name (248 x 60)."""
    return sprite("UI_Plate_%s.png" % kind, pos, name=name, children=children, **props)


# --------------------------------------------------------------- layout


def row(n, centre, y, step):
    """n positions in a row centred on x = centre, `step` apart."""
    x0 = centre - step * (n - 1) / 2.0
    return [(x0 + i * step, y) for i in range(n)]


def column(n, x, centre, step):
    """n positions in a column centred on y = centre, top first."""
    y0 = centre + step * (n - 1) / 2.0
    return [(x, y0 - i * step) for i in range(n)]


def grid(cols, rows, centre, step):
    """cols x rows positions, row by row from the top left."""
    cx, cy = centre
    sx, sy = step
    return [(cx + (c - (cols - 1) / 2.0) * sx, cy + ((rows - 1) / 2.0 - r) * sy)
            for r in range(rows) for c in range(cols)]


# ---------------------------------------------------------------- output


def tags_of(g):
    """Every tag in a graph with the node types that carry it."""
    found = {}

    def walk(n):
        if "tag" in n:
            found.setdefault(n["tag"], []).append(n["type"])
        for c in n.get("children", []):
            walk(c)

    walk(g["root"])
    return found


def dumps(g):
    return json.dumps(g, indent=1, ensure_ascii=False) + "\n"
