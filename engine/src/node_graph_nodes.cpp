// The node types of graph files: each builder makes its node from the type's
// own properties; the reader's core applies the common ones afterwards.
#include <algorithm>

#include "engine/control_button.h"
#include "engine/control_slider.h"
#include "engine/label.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/particle_system.h"
#include "engine/progress_timer.h"
#include "engine/scroll_view.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"
#include "node_graph_internal.h"

namespace engine {
namespace graph_detail {

namespace {

RefPtr<Node> buildNode(BuildContext&, const json&, const Size&) {
  return RefPtr<Node>(Node::create());
}

RefPtr<Node> buildLayer(BuildContext& ctx, const json& obj, const Size& parentSize) {
  RefPtr<Node> l(Layer::create());
  // The parent's size is both the base for percentages and the default, so a layer without a size
  // fills its parent.
  l->setContentSize(ctx.getNodeSize(obj, parentSize, parentSize));
  return l;
}

// Color and opacity are read here because create takes them as one RGBA value together with the
// size. Without any keys the result is opaque black over the parent's whole area.
RefPtr<Node> buildLayerColor(BuildContext& ctx, const json& obj, const Size& parentSize) {
  Size s = ctx.getNodeSize(obj, parentSize, parentSize);
  Color3B c = ctx.getColor(obj, "color", Color3B(0, 0, 0));
  uint8_t a = ctx.getOpacity(obj, "opacity", 255);
  return RefPtr<Node>(LayerColor::create(Color4B(c.r, c.g, c.b, a), s.width, s.height));
}

// A sprite of the declared size in place of a picture that is missing.
RefPtr<Node> emptySprite(BuildContext& ctx, const json& obj, const Size& parentSize) {
  RefPtr<Node> s(Sprite::create());
  s->setContentSize(ctx.getNodeSize(obj, parentSize, Size()));
  return s;
}

// The sheet is loaded before the lookup because 'frame' is searched in the frame cache alone,
// while 'image' goes through pictureFrame, which also tries an image file. Naming neither gives an
// empty sprite without a warning.
RefPtr<Node> buildSprite(BuildContext& ctx, const json& obj, const Size& parentSize) {
  ctx.loadSheet(ctx.getString(obj, "sheet"));
  std::string frame = ctx.getString(obj, "frame");
  std::string image = ctx.getString(obj, "image");
  if (!frame.empty() && !image.empty())
    ctx.fail("a sprite has either 'frame' or 'image', not both");
  Sprite* sprite = nullptr;
  if (!frame.empty()) {
    if (SpriteFrame* f = SpriteFrameCache::instance().findSpriteFrame(frame))
      sprite = Sprite::createWithSpriteFrame(f);
    else
      ctx.warn("sprite frame '" + frame + "' not found; an empty sprite takes its place");
  } else if (!image.empty()) {
    // No warning here, as pictureFrame already logs a missing picture under the role it is given.
    if (SpriteFrame* f = ctx.pictureFrame(image, "image"))
      sprite = Sprite::createWithSpriteFrame(f);
  }
  // Both branches hold a Sprite, which the static_cast below depends on. Flips and blend therefore
  // apply to the empty sprite too.
  RefPtr<Node> node = sprite ? RefPtr<Node>(sprite) : emptySprite(ctx, obj, parentSize);
  auto* s = static_cast<Sprite*>(node.get());
  s->setFlipX(ctx.getBool(obj, "flipX", false));
  s->setFlipY(ctx.getBool(obj, "flipY", false));
  // getEnum gives the index in the list, so 1 is additive; 'alpha' or an absent key leaves the
  // blend mode as created.
  if (ctx.getEnum(obj, "blend", {"alpha", "additive"}, 0) == 1)
    s->setBlendMode(BlendMode::Additive);
  return node;
}

RefPtr<Node> buildLabel(BuildContext& ctx, const json& obj, const Size&) {
  std::string text = ctx.getString(obj, "text");
  std::string font = ctx.getString(obj, "font", kDefaultFontFile);
  float size = ctx.getFloat(obj, "fontSize", 24);
  // Written as a negated range so that NaN, which fails both comparisons, is rejected along with
  // zero, negative sizes and anything over 1000.
  if (!(size > 0 && size <= 1000)) ctx.fail("'fontSize' must be above 0 (points)");
  Size dims = ctx.getSize(obj, "dimensions", Size());
  // The index is cast straight to the enum, so the name lists must stay in the enumerators' order.
  // Absent keys give index 1 (center) across and index 0 (top) down the box.
  auto h = static_cast<TextAlignH>(ctx.getEnum(obj, "alignH", {"left", "center", "right"}, 1));
  auto v = static_cast<TextAlignV>(ctx.getEnum(obj, "alignV", {"top", "center", "bottom"}, 0));
  return RefPtr<Node>(Label::create(text, font, size, dims, h, v));
}

RefPtr<Node> buildLabelBMFont(BuildContext& ctx, const json& obj, const Size&) {
  std::string text = ctx.getString(obj, "text");
  std::string font = ctx.getString(obj, "font");
  return RefPtr<Node>(LabelBMFont::create(text, font));
}

// A sprite for a picture property; an empty sprite (logged) when it is missing.
Sprite* pictureSprite(BuildContext& ctx, const std::string& name, const char* role) {
  // Null only for an empty name. The callers reject empty names first and use the result without a
  // check.
  if (name.empty()) return nullptr;
  if (SpriteFrame* f = ctx.pictureFrame(name, role)) return Sprite::createWithSpriteFrame(f);
  return Sprite::create();
}

RefPtr<Node> buildProgressTimer(BuildContext& ctx, const json& obj, const Size& parentSize) {
  ctx.loadSheet(ctx.getString(obj, "sheet"));
  std::string picture = ctx.getString(obj, "sprite");
  if (picture.empty()) ctx.fail("a progress timer needs a 'sprite' picture");
  Sprite* sprite = pictureSprite(ctx, picture, "sprite");
  // Both sides are zero when pictureSprite gave an empty sprite; the declared size then gives the
  // timer its extent. A loaded picture keeps its own size.
  if (sprite->getContentSize().width == 0 && sprite->getContentSize().height == 0)
    sprite->setContentSize(ctx.getNodeSize(obj, parentSize, Size()));
  ProgressTimer* t = ProgressTimer::create(sprite);
  if (!t) ctx.fail("the progress timer could not be made");
  t->setType(ctx.getEnum(obj, "timerType", {"radial", "bar"}, 0) == 1
                 ? ProgressTimer::Type::Bar
                 : ProgressTimer::Type::Radial);
  t->setMidpoint(ctx.getVec2(obj, "midpoint", Vec2(0.5f, 0.5f)));
  t->setBarChangeRate(ctx.getVec2(obj, "barChangeRate", Vec2(1, 1)));
  t->setReverseDirection(ctx.getBool(obj, "reverse", false));
  float pct = ctx.getFloat(obj, "percentage", 100);
  if (!(pct >= 0 && pct <= 100)) ctx.fail("'percentage' must be 0..100");
  t->setPercentage(pct);
  return RefPtr<Node>(t);
}

// Touch priority shared by the touch-taking layers (menus, controls, views).
void applyTouch(BuildContext& ctx, const json& obj, Layer* l) {
  // Without the key the layer keeps the priority it was created with, so the getter's default of 0
  // is not used.
  if (ctx.has(obj, "touchPriority")) l->setTouchPriority(ctx.getInt(obj, "touchPriority", 0));
}

RefPtr<Node> buildMenu(BuildContext& ctx, const json& obj, const Size& parentSize) {
  Menu* m = Menu::create();
  m->setContentSize(ctx.getNodeSize(obj, parentSize, parentSize));
  m->setEnabled(ctx.getBool(obj, "enabled", true));
  applyTouch(ctx, obj, m);
  // Editors place menus by their corner, items by their own positions.
  m->setPosition(Vec2());
  return RefPtr<Node>(m);
}

// Only 'normal' is required. The three frames are looked up first and may be null, and the item is
// created even when the normal picture is missing.
RefPtr<Node> buildMenuItemImage(BuildContext& ctx, const json& obj, const Size& parentSize) {
  ctx.loadSheet(ctx.getString(obj, "sheet"));
  std::string normal = ctx.getString(obj, "normal");
  if (normal.empty()) ctx.fail("a menu item needs a 'normal' picture");
  SpriteFrame* fn = ctx.pictureFrame(normal, "normal");
  SpriteFrame* fs = ctx.pictureFrame(ctx.getString(obj, "selected"), "selected");
  SpriteFrame* fd = ctx.pictureFrame(ctx.getString(obj, "disabled"), "disabled");
  MenuItemImage* item = MenuItemImage::createWithSpriteFrames(fn, fs, fd);
  if (!fn) {
    // Keeps its place and its touch area.
    Sprite* empty = Sprite::create();
    empty->setContentSize(ctx.getNodeSize(obj, parentSize, Size()));
    item->setNormalImage(empty);
  }
  item->setEnabled(ctx.getBool(obj, "enabled", true));
  return RefPtr<Node>(item);
}

// Runs parallel to kStateValues: buildControlButton finds a name here and uses its position there,
// so both lists must change together and in the same order.
const std::vector<const char*> kControlStates = {"normal", "highlighted", "disabled", "selected"};
const ControlState kStateValues[] = {ControlState::Normal, ControlState::Highlighted,
                                     ControlState::Disabled, ControlState::Selected};

// The per-state maps are applied first, then the single-value keys. Every key is optional, and an
// absent 'titles', 'titleColors' or 'backgrounds' is simply skipped.
RefPtr<Node> buildControlButton(BuildContext& ctx, const json& obj, const Size&) {
  ctx.loadSheet(ctx.getString(obj, "sheet"));
  std::string font = ctx.getString(obj, "font", kDefaultFontFile);
  float size = ctx.getFloat(obj, "fontSize", 24);
  if (!(size > 0 && size <= 1000)) ctx.fail("'fontSize' must be above 0 (points)");
  ControlButton* b = ControlButton::create(ctx.getString(obj, "title"), font, size);
  for (const char* key : {"titles", "titleColors", "backgrounds"}) {
    if (!ctx.has(obj, key)) continue;
    const json& per = obj[key];
    if (!per.is_object()) ctx.fail(std::string("'") + key + "' must be an object of states");
    for (auto it = per.begin(); it != per.end(); ++it) {
      // it.key() is a std::string, so this compares text and not pointers. For 'disabled' the
      // match is at index 2, which selects ControlState::Disabled below.
      auto found = std::find_if(kControlStates.begin(), kControlStates.end(),
                                [&](const char* s) { return it.key() == s; });
      if (found == kControlStates.end())
        ctx.fail(std::string("'") + key + "' has unknown state '" + it.key() +
                 "' (normal, highlighted, disabled, selected)");
      ControlState st = kStateValues[found - kControlStates.begin()];
      std::string k = key;
      if (k == "titles") {
        b->setTitleForState(ctx.getString(per, it.key().c_str()), st);
      } else if (k == "titleColors") {
        b->setTitleColorForState(ctx.getColor(per, it.key().c_str(), Color3B()), st);
      } else if (SpriteFrame* f =
                     ctx.pictureFrame(ctx.getString(per, it.key().c_str()), "background")) {
        // Reached only with a frame; a missing picture was logged by pictureFrame and leaves this
        // state's background unset.
        b->setBackgroundSpriteFrameForState(f, st);
      }
    }
  }
  // Applied after the maps, so it wins over a 'normal' entry in 'titleColors'.
  if (ctx.has(obj, "titleColor"))
    b->setTitleColorForState(ctx.getColor(obj, "titleColor", Color3B()), ControlState::Normal);
  if (ctx.has(obj, "margins")) {
    Vec2 m = ctx.getVec2(obj, "margins", Vec2());
    b->setMargins(m.x, m.y);
  }
  if (ctx.has(obj, "preferredSize")) b->setPreferredSize(ctx.getSize(obj, "preferredSize", Size()));
  b->setZoomOnTouchDown(ctx.getBool(obj, "zoomOnTouchDown", true));
  b->setEnabled(ctx.getBool(obj, "enabled", true));
  b->setSelected(ctx.getBool(obj, "selected", false));
  applyTouch(ctx, obj, b);
  return RefPtr<Node>(b);
}

RefPtr<Node> buildControlSlider(BuildContext& ctx, const json& obj, const Size& parentSize) {
  ctx.loadSheet(ctx.getString(obj, "sheet"));
  // Makes one required part. pictureSprite returns null only for an empty name, which is refused
  // just before, so the sprite can be used unchecked.
  auto part = [&](const char* key) {
    std::string name = ctx.getString(obj, key);
    if (name.empty()) ctx.fail(std::string("a slider needs a '") + key + "' picture");
    Sprite* s = pictureSprite(ctx, name, key);
    // A missing picture has width 0 and takes the slider's whole declared size, whichever part it
    // is.
    if (s->getContentSize().width == 0) s->setContentSize(ctx.getNodeSize(obj, parentSize, Size()));
    return s;
  };
  Sprite* track = part("track");
  Sprite* progress = part("progress");
  Sprite* thumb = part("thumb");
  ControlSlider* s = ControlSlider::create(track, progress, thumb);
  if (!s) ctx.fail("the slider could not be made");
  float lo = ctx.getFloat(obj, "minimumValue", 0);
  float hi = ctx.getFloat(obj, "maximumValue", 1);
  if (!(hi > lo)) ctx.fail("'maximumValue' must be above 'minimumValue'");
  // Range first, then value, so the value is set against the final range. With minimumValue 10,
  // maximumValue 20 and no 'value', the slider starts at 10.
  s->setMinimumValue(lo);
  s->setMaximumValue(hi);
  s->setValue(ctx.getFloat(obj, "value", lo));
  s->setEnabled(ctx.getBool(obj, "enabled", true));
  applyTouch(ctx, obj, s);
  return RefPtr<Node>(s);
}

// The order matters: container, view, options, content size, and the offset last, because the
// offset depends on the content size.
RefPtr<Node> buildScrollView(BuildContext& ctx, const json& obj, const Size& parentSize) {
  if (!ctx.has(obj, "viewSize")) ctx.fail("a scroll view needs a 'viewSize'");
  Size view = ctx.getSize(obj, "viewSize", Size());
  RefPtr<Node> container;
  if (ctx.has(obj, "container"))
    container = ctx.buildChild(obj["container"], parentSize, "container");
  ScrollView* v = ScrollView::create(view, container.get());
  // The names must keep the order of ScrollDirection, since the index is cast; 3 (both) is the
  // default.
  v->setDirection(static_cast<ScrollDirection>(
      ctx.getEnum(obj, "direction", {"none", "horizontal", "vertical", "both"}, 3)));
  v->setBounceable(ctx.getBool(obj, "bounceable", true));
  v->setClippingToBounds(ctx.getBool(obj, "clipping", true));
  // "size" (a common property) is the scrolled content's size; the offset
  // needs it, so it is applied here too.
  if (ctx.has(obj, "size"))
    v->setContentSize(ctx.getNodeSize(obj, parentSize, Size()));
  else if (v->getContentSize() == Size())
    v->setContentSize(view);
  if (ctx.has(obj, "contentOffset")) v->setContentOffset(ctx.getVec2(obj, "contentOffset", Vec2()));
  applyTouch(ctx, obj, v);
  return RefPtr<Node>(v);
}

RefPtr<Node> buildParticleSystem(BuildContext& ctx, const json& obj, const Size&) {
  std::string file = ctx.getString(obj, "file");
  if (file.empty()) ctx.fail("a particle system needs a 'file'");
  // -1 lies outside the list and marks an absent key, so the position type set by the particle
  // file is kept.
  int type = ctx.getEnum(obj, "positionType", {"free", "relative", "grouped"}, -1);
  bool autoRemove = ctx.getBool(obj, "autoRemove", false);
  bool active = ctx.getBool(obj, "active", true);
  ParticleSystem* ps = ParticleSystem::create(file);
  if (!ps) {
    // Keeps its place (and its tag) as an emitter that never emits.
    ctx.warn("particle file '" + file + "' could not be read; an idle emitter takes its place");
    // A total of zero also gives an emission rate of 0, so update never emits.
    ps = ParticleSystem::createWithTotalParticles(0);
    ps->stopSystem();
  }
  if (type >= 0) ps->setPositionType(static_cast<ParticlePositionType>(type));
  ps->setAutoRemoveOnFinish(autoRemove);
  // Creation leaves an emitter running, so an inactive one has to be stopped explicitly.
  if (!active) ps->stopSystem();
  return RefPtr<Node>(ps);
}

// The registry is built once on first use and never changed after, which keeps the pointers from
// findNodeType valid. A new type needs its name, its builder and each key the builder reads beyond
// the common ones; a key left out would be reported as unknown.
const std::vector<NodeType>& types() {
  static const std::vector<NodeType> all = {
      {"Node", buildNode, {}},
      {"Layer", buildLayer, {}},
      {"LayerColor", buildLayerColor, {}},
      {"Sprite", buildSprite, {"image", "frame", "sheet", "flipX", "flipY", "blend"}},
      {"Label", buildLabel, {"text", "font", "fontSize", "dimensions", "alignH", "alignV"}},
      {"LabelBMFont", buildLabelBMFont, {"text", "font"}},
      {"ProgressTimer",
       buildProgressTimer,
       {"sprite", "sheet", "timerType", "midpoint", "barChangeRate", "reverse", "percentage"}},
      {"Menu", buildMenu, {"enabled", "touchPriority"}},
      {"MenuItemImage", buildMenuItemImage, {"normal", "selected", "disabled", "sheet", "enabled"}},
      {"ControlButton",
       buildControlButton,
       {"title", "font", "fontSize", "titleColor", "titles", "titleColors", "backgrounds", "sheet",
        "margins", "preferredSize", "zoomOnTouchDown", "enabled", "selected", "touchPriority"}},
      {"ControlSlider",
       buildControlSlider,
       {"track", "progress", "thumb", "sheet", "minimumValue", "maximumValue", "value", "enabled",
        "touchPriority"}},
      {"ScrollView",
       buildScrollView,
       {"viewSize", "container", "direction", "bounceable", "clipping", "contentOffset",
        "touchPriority"}},
      {"ParticleSystem", buildParticleSystem, {"file", "positionType", "autoRemove", "active"}},
  };
  return all;
}

}  // namespace

// Exact, case-sensitive match. The result points into the static table and must not be freed.
const NodeType* findNodeType(const std::string& name) {
  for (const auto& t : types())
    if (name == t.name) return &t;
  return nullptr;
}

Size childAreaOf(Node* node) {
  // For a scroll view this is the scrolled content's size, not the visible window. With a viewSize
  // 300 wide and a size 900 wide, a child at 50 percent gets 450.
  if (auto* v = dynamic_cast<ScrollView*>(node)) return v->getContentSize();
  return node->getContentSize();
}

std::vector<std::string> nodeTypeNames() {
  std::vector<std::string> names;
  for (const auto& t : types()) names.push_back(t.name);
  return names;
}

}  // namespace graph_detail
}  // namespace engine
