// The node types of graph files: each builder makes its node from the type's
// own properties; the reader's core applies the common ones afterwards.
#include <algorithm>

#include "engine/label.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/particle_system.h"
#include "engine/progress_timer.h"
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
  l->setContentSize(ctx.getNodeSize(obj, parentSize, parentSize));
  return l;
}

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
    if (SpriteFrame* f = ctx.pictureFrame(image, "image"))
      sprite = Sprite::createWithSpriteFrame(f);
  }
  RefPtr<Node> node = sprite ? RefPtr<Node>(sprite) : emptySprite(ctx, obj, parentSize);
  auto* s = static_cast<Sprite*>(node.get());
  s->setFlipX(ctx.getBool(obj, "flipX", false));
  s->setFlipY(ctx.getBool(obj, "flipY", false));
  if (ctx.getEnum(obj, "blend", {"alpha", "additive"}, 0) == 1)
    s->setBlendMode(BlendMode::Additive);
  return node;
}

RefPtr<Node> buildLabel(BuildContext& ctx, const json& obj, const Size&) {
  std::string text = ctx.getString(obj, "text");
  std::string font = ctx.getString(obj, "font", kDefaultFontFile);
  float size = ctx.getFloat(obj, "fontSize", 24);
  if (!(size > 0 && size <= 1000)) ctx.fail("'fontSize' must be above 0 (points)");
  Size dims = ctx.getSize(obj, "dimensions", Size());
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
  if (name.empty()) return nullptr;
  if (SpriteFrame* f = ctx.pictureFrame(name, role)) return Sprite::createWithSpriteFrame(f);
  return Sprite::create();
}

RefPtr<Node> buildProgressTimer(BuildContext& ctx, const json& obj, const Size& parentSize) {
  ctx.loadSheet(ctx.getString(obj, "sheet"));
  std::string picture = ctx.getString(obj, "sprite");
  if (picture.empty()) ctx.fail("a progress timer needs a 'sprite' picture");
  Sprite* sprite = pictureSprite(ctx, picture, "sprite");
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

RefPtr<Node> buildParticleSystem(BuildContext& ctx, const json& obj, const Size&) {
  std::string file = ctx.getString(obj, "file");
  if (file.empty()) ctx.fail("a particle system needs a 'file'");
  int type = ctx.getEnum(obj, "positionType", {"free", "relative", "grouped"}, -1);
  bool autoRemove = ctx.getBool(obj, "autoRemove", false);
  bool active = ctx.getBool(obj, "active", true);
  ParticleSystem* ps = ParticleSystem::create(file);
  if (!ps) {
    // Keeps its place (and its tag) as an emitter that never emits.
    ctx.warn("particle file '" + file + "' could not be read; an idle emitter takes its place");
    ps = ParticleSystem::createWithTotalParticles(0);
    ps->stopSystem();
  }
  if (type >= 0) ps->setPositionType(static_cast<ParticlePositionType>(type));
  ps->setAutoRemoveOnFinish(autoRemove);
  if (!active) ps->stopSystem();
  return RefPtr<Node>(ps);
}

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
      {"ParticleSystem", buildParticleSystem, {"file", "positionType", "autoRemove", "active"}},
  };
  return all;
}

}  // namespace

const NodeType* findNodeType(const std::string& name) {
  for (const auto& t : types())
    if (name == t.name) return &t;
  return nullptr;
}

std::vector<std::string> nodeTypeNames() {
  std::vector<std::string> names;
  for (const auto& t : types()) names.push_back(t.name);
  return names;
}

}  // namespace graph_detail
}  // namespace engine
