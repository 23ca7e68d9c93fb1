/*
 * Builds the screen-sized nodes: scenes, layers that listen for touches and the back key, and
 * layers filled with one colour. A layer's flags say what it wants to hear; the dispatchers know
 * about it only while it runs. onEnter registers it, onExit takes it out, and the setters update
 * the registration in between.
 */
#include "engine/layer.h"

#include "engine/director.h"
#include "engine/renderer.h"

namespace engine {

Scene* Scene::create() {
  Scene* s = new Scene();
  s->autorelease();
  return s;
}

Scene::Scene() {
  // The position means the corner while scaling and rotation still turn about the middle. A 480 x
  // 320 scene at (0, 0) puts its anchor at (240, 160) and so covers the whole window.
  ignoreAnchorPointForPosition(true);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setContentSize(Director::instance().getWinSize());
}

Layer* Layer::create() {
  Layer* l = new Layer();
  l->autorelease();
  return l;
}

Layer::Layer() {
  ignoreAnchorPointForPosition(true);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setContentSize(Director::instance().getWinSize());
  setCascadeOpacityEnabled(true);
  setCascadeColorEnabled(true);
}

Layer::~Layer() {
  // Normally done on exit; a layer dropped while registered must not dangle.
  TouchDispatcher::instance().removeHandler(this);
  BackKeyDispatcher::instance().removeDelegate(this);
}

void Layer::registerWithTouchDispatcher() {
  TouchDispatcher::instance().addHandler(this, touchPriority_, swallows_);
}

void Layer::setTouchEnabled(bool enabled) {
  if (touchEnabled_ == enabled) return;
  touchEnabled_ = enabled;
  // Outside a running scene only the flag changes; onEnter registers later.
  if (!isRunning()) return;
  if (enabled) {
    registerWithTouchDispatcher();
  } else {
    TouchDispatcher::instance().removeHandler(this);
  }
}

void Layer::setTouchPriority(int priority) {
  if (touchPriority_ == priority) return;
  touchPriority_ = priority;
  if (touchEnabled_ && isRunning()) {
    // The priority is handed over at registration, so a new one needs a removal and a fresh
    // registration.
    TouchDispatcher::instance().removeHandler(this);
    registerWithTouchDispatcher();
  }
}

void Layer::setSwallowsTouches(bool s) {
  if (swallows_ == s) return;
  swallows_ = s;
  if (touchEnabled_ && isRunning()) {
    TouchDispatcher::instance().removeHandler(this);
    registerWithTouchDispatcher();
  }
}

void Layer::setKeypadEnabled(bool enabled) {
  if (keypadEnabled_ == enabled) return;
  keypadEnabled_ = enabled;
  if (!isRunning()) return;
  if (enabled) {
    BackKeyDispatcher::instance().addDelegate(this);
  } else {
    BackKeyDispatcher::instance().removeDelegate(this);
  }
}

void Layer::onEnter() {
  // Register before the children enter, as touch priority order among equal
  // priorities follows registration.
  if (touchEnabled_) registerWithTouchDispatcher();
  Node::onEnter();
  // Added after the children have entered, so a child layer's delegate is registered before this
  // one.
  if (keypadEnabled_) BackKeyDispatcher::instance().addDelegate(this);
}

void Layer::onExit() {
  if (touchEnabled_) TouchDispatcher::instance().removeHandler(this);
  if (keypadEnabled_) BackKeyDispatcher::instance().removeDelegate(this);
  Node::onExit();
}

LayerColor* LayerColor::create(const Color4B& color) {
  Size s = Director::instance().getWinSize();
  return create(color, s.width, s.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
  auto* l = new LayerColor();
  l->setColor(Color3B(color.r, color.g, color.b));
  // Alpha becomes the node's opacity, so fades and cascading work on it. Alpha 128 under a
  // cascading parent of opacity 128 is drawn at 64.
  l->setOpacity(color.a);
  l->setContentSize(Size(width, height));
  l->autorelease();
  return l;
}

void LayerColor::draw(Renderer& r, const AffineTransform& world) {
  const Size& s = getContentSize();
  Color3B c = getDisplayedColor();
  Color4B col(c.r, c.g, c.b, getDisplayedOpacity());
  Vertex v[6];
  // The corners are moved to world space here, so the rectangle follows any rotation or scale of
  // its ancestors.
  Vec2 p[4] = {world.apply({0, 0}), world.apply({s.width, 0}), world.apply({s.width, s.height}),
               world.apply({0, s.height})};
  // Two triangles that share the diagonal from corner 0 to corner 2.
  int idx[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) v[i] = Vertex{p[idx[i]], Vec2(0, 0), col};
  r.drawTriangles(nullptr, v, 6, BlendMode::Alpha);
}

}  // namespace engine
