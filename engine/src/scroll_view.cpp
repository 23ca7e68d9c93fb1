/*
 * Scrolls and zooms content by moving and scaling a single container node inside a fixed view
 * rectangle; the container's position is the scroll offset. A touch first has to pass a distance
 * threshold, then drags the container while a per-frame tick estimates its speed. On release, a
 * fast drag turns into a glide, and a slow or finished one is eased back into the permitted range.
 * Drag, glide and timed move all write the offset through applyOffset, which notifies the
 * delegate. A new touch stops the glide and the timed move before it takes control.
 */
#include "engine/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/ease.h"
#include "engine/renderer.h"

namespace engine {

namespace {
// Each per-frame tick has its own key, so stopping one leaves the others scheduled.
const char* const kTrackKey = "ScrollView.track";
const char* const kGlideKey = "ScrollView.glide";
const char* const kAnimateKey = "ScrollView.animate";

// Fraction of the gliding speed left after one second (0.95 per frame at 60 Hz).
constexpr float kGlideRetainPerSecond = 0.046f;
// Below this speed (points per second) gliding stops.
constexpr float kGlideStopSpeed = 10;
// Time constant of the velocity estimate while dragging.
constexpr float kVelocitySmoothing = 0.03f;

// All four corners are transformed because rotation can make any of them the extreme one: a 100 by
// 50 box turned by 90 degrees gives a 50 by 100 result. Starting from the first corner rather than
// zero keeps the origin out of the box.
Rect boundOf(const AffineTransform& t, const Size& s) {
  Vec2 p[4] = {t.apply({0, 0}), t.apply({s.width, 0}), t.apply({s.width, s.height}),
               t.apply({0, s.height})};
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const Vec2& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}
}  // namespace

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
  auto* v = new ScrollView();
  v->initWithViewSize(viewSize, container);
  v->autorelease();
  return v;
}

ScrollView::ScrollView() {
  setSwallowsTouches(false);
  setTouchEnabled(true);
}

ScrollView::~ScrollView() = default;

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
  setViewSize(viewSize);
  setContainer(container ? container : Node::create());
  return true;
}

void ScrollView::setViewSize(const Size& s) {
  viewSize_ = s;
  // The base class call is qualified because this class's setContentSize resizes the container, or
  // calls back into this method when there is none yet, which would recurse without end.
  Node::setContentSize(s);
}

Rect ScrollView::getViewRect() const { return boundOf(nodeToWorldTransform(), viewSize_); }

bool ScrollView::isInsideView(const Vec2& p) const { return getViewRect().containsPoint(p); }

// The walk starts at the parent, so a scroll view passed as the node is not tested against its own
// bounds. With nested scroll views, one clipping ancestor that misses the point is enough.
bool ScrollView::isClippedAt(const Node* node, const Vec2& p) {
  for (const Node* n = node ? node->getParent() : nullptr; n; n = n->getParent()) {
    auto* v = dynamic_cast<const ScrollView*>(n);
    if (v && v->isClippingToBounds() && !v->isInsideView(p)) return true;
  }
  return false;
}

void ScrollView::setContainer(Node* container) {
  // Passing null or the current container changes nothing, so an existing container is never
  // dropped without a replacement.
  if (!container || container == container_) return;
  stopAnimatedMove();
  stopDeceleration();
  if (container_) Node::removeChild(container_, true);
  container_ = container;
  container_->ignoreAnchorPointForPosition(false);
  // With the anchor at the bottom-left corner, the position equals the offset directly and scaling
  // leaves that corner in place. The range and zoom arithmetic depend on this.
  container_->setAnchorPoint(Vec2(0, 0));
  container_->setPosition(Vec2(0, 0));
  Node::addChild(container_, 0, container_->getTag());
}

void ScrollView::setContentSize(const Size& s) {
  if (!container_) {
    // Before initWithViewSize: treat as the view size.
    setViewSize(s);
    return;
  }
  // Changes the scrollable range only; the current offset is not clamped here.
  container_->setContentSize(s);
}

const Size& ScrollView::getContentSize() const {
  return container_ ? container_->getContentSize() : Node::getContentSize();
}

void ScrollView::addChild(Node* child, int zOrder, int tag) {
  // The container itself must attach to this node; other children go into the container so that
  // they scroll with it.
  if (!container_ || child == container_) {
    Node::addChild(child, zOrder, tag);
    return;
  }
  container_->addChild(child, zOrder, tag);
}

// ---- offset ----

Vec2 ScrollView::getContentOffset() const {
  return container_ ? container_->getPosition() : Vec2();
}

// Lowest offset per axis, using the scaled content size. A view 100 high with content 300 high
// gives y = -200, which shows the top of the content; y = 0 shows its bottom.
Vec2 ScrollView::minContainerOffset() const {
  if (!container_) return Vec2();
  const Size& c = container_->getContentSize();
  float w = c.width * container_->getScaleX(), h = c.height * container_->getScaleY();
  return Vec2(std::min(0.f, viewSize_.width - w), viewSize_.height - h);
}

// Content 40 high in a view 100 high gives y = 60 here and in minContainerOffset, so short content
// is pinned vertically. The minimum never exceeds the maximum on either axis, as std::clamp
// requires.
Vec2 ScrollView::maxContainerOffset() const {
  if (!container_) return Vec2();
  const Size& c = container_->getContentSize();
  float h = c.height * container_->getScaleY();
  // Short content keeps its top edge at the view's top.
  return Vec2(0, std::max(0.f, viewSize_.height - h));
}

Vec2 ScrollView::clampOffset(const Vec2& o) const {
  Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
  return Vec2(std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y));
}

void ScrollView::applyOffset(const Vec2& offset) {
  // Skipping an unchanged offset means the delegate hears only about real moves. No clamping
  // happens here, so callers must limit the offset first if they need to.
  if (!container_ || container_->getPosition() == offset) return;
  container_->setPosition(offset);
  didScroll();
}

void ScrollView::didScroll() {
  if (delegate_) delegate_->scrollViewDidScroll(this);
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
  if (animated) {
    setContentOffsetInDuration(offset, kAnimatedMoveDuration);
    return;
  }
  stopAnimatedMove();
  applyOffset(bounceable_ ? offset : clampOffset(offset));
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float seconds) {
  stopDeceleration();
  Vec2 to = bounceable_ ? offset : clampOffset(offset);
  // A zero or negative duration jumps straight to the target, which also keeps animateStep from
  // dividing by zero.
  if (seconds <= 0) {
    stopAnimatedMove();
    applyOffset(to);
    return;
  }
  animating_ = true;
  animFrom_ = getContentOffset();
  animTo_ = to;
  animElapsed_ = 0;
  animDuration_ = seconds;
  schedule(kAnimateKey, [this](float dt) { animateStep(dt); });
}

void ScrollView::animateStep(float dt) {
  animElapsed_ += dt;
  float t = std::min(1.f, animElapsed_ / animDuration_);
  float k = easing::sineOut(t);
  // The last step uses the exact target, so rounding in the easing cannot leave the content
  // slightly off.
  Vec2 p = t >= 1 ? animTo_ : animFrom_ + (animTo_ - animFrom_) * k;
  // The move is ended before the offset is applied, so a new move started by the delegate in its
  // callback is not cancelled here.
  if (t >= 1) stopAnimatedMove();
  applyOffset(p);
}

void ScrollView::stopAnimatedMove() {
  if (!animating_) return;
  animating_ = false;
  unschedule(kAnimateKey);
}

void ScrollView::relocateContainer(bool animated) {
  stopDeceleration();
  Vec2 target = clampOffset(getContentOffset());
  if (target == getContentOffset()) return;
  if (animated) {
    setContentOffsetInDuration(target, kAnimatedMoveDuration);
  } else {
    stopAnimatedMove();
    applyOffset(target);
  }
}

// ---- zoom ----

void ScrollView::setZoomScale(float s) {
  if (!container_) return;
  s = std::clamp(s, minScale_, maxScale_);
  float old = container_->getScaleX();
  if (s == old) return;
  // Keep the content point under the view centre where it is.
  Vec2 centre(viewSize_.width / 2, viewSize_.height / 2);
  Vec2 o = getContentOffset();
  // Converts the view centre to unscaled content coordinates. In a view 200 wide at offset 0 and
  // scale 1, the centre is content x = 100; at scale 2 the new offset is 100 - 100 * 2 = -100.
  Vec2 content((centre.x - o.x) / old, (centre.y - o.y) / old);
  container_->setScale(s);
  // The delegate sees the new scale while the offset is still the old one; the offset is corrected
  // just after.
  if (delegate_) delegate_->scrollViewDidZoom(this);
  applyOffset(Vec2(centre.x - content.x * s, centre.y - content.y * s));
}

float ScrollView::getZoomScale() const { return container_ ? container_->getScaleX() : 1; }

// ---- touches ----

bool ScrollView::onTouchBegan(Touch* touch) {
  // A second touch is refused while a drag is in progress, so one finger at a time controls the
  // content.
  if (!isRunning() || dragging_ || !container_) return false;
  for (const Node* n = this; n; n = n->getParent())
    if (!n->isVisible()) return false;
  if (!isInsideView(touch->getLocation())) return false;
  stopAnimatedMove();
  stopDeceleration();
  dragging_ = true;
  touchMoved_ = false;
  velocity_ = Vec2();
  // Sampling starts from the current offset so that the first velocity sample covers only movement
  // made during this touch.
  lastSampleOffset_ = getContentOffset();
  schedule(kTrackKey, [this](float dt) { trackVelocity(dt); });
  return true;
}

void ScrollView::onTouchMoved(Touch* touch) {
  if (!dragging_) return;
  Vec2 now = convertToNodeSpace(touch->getLocation());
  Vec2 delta;
  if (!touchMoved_) {
    Vec2 start = convertToNodeSpace(touch->getStartLocation());
    Vec2 total = now - start;
    // Movement across the scroll direction does not count towards the threshold: in a vertical
    // view, a move of (30, 4) has length 4.
    if (direction_ == ScrollDirection::Horizontal) total.y = 0;
    if (direction_ == ScrollDirection::Vertical) total.x = 0;
    if (total.length() < moveThreshold_) return;
    // The drag starts here; the content follows the finger from this point.
    touchMoved_ = true;
    return;
  }
  // Both points are converted to this node's space, not the container's, because the container
  // moves during the drag and would distort the difference.
  delta = now - convertToNodeSpace(touch->getPreviousLocation());
  switch (direction_) {
    case ScrollDirection::Horizontal:
      delta.y = 0;
      break;
    case ScrollDirection::Vertical:
      delta.x = 0;
      break;
    case ScrollDirection::None:
      delta = Vec2();
      break;
    case ScrollDirection::Both:
      break;
  }
  Vec2 next = getContentOffset() + delta;
  applyOffset(bounceable_ ? next : clampOffset(next));
}

void ScrollView::onTouchEnded(Touch*) {
  if (!dragging_) return;
  dragging_ = false;
  unschedule(kTrackKey);
  // The flag is saved before being reset, since it decides whether the release may glide.
  bool moved = touchMoved_;
  touchMoved_ = false;
  if (moved && velocity_.length() >= kGlideStopSpeed) {
    decelerating_ = true;
    schedule(kGlideKey, [this](float dt) { decelerate(dt); });
  } else {
    relocateContainer(true);
  }
}

void ScrollView::onTouchCancelled(Touch*) {
  if (!dragging_) return;
  dragging_ = false;
  touchMoved_ = false;
  unschedule(kTrackKey);
  relocateContainer(true);
}

void ScrollView::onExit() {
  // Ends the drag without easing back; a later end or cancel for that touch is then ignored.
  if (dragging_) {
    dragging_ = false;
    touchMoved_ = false;
    unschedule(kTrackKey);
  }
  Layer::onExit();
}

void ScrollView::trackVelocity(float dt) {
  if (dt <= 0) return;
  Vec2 o = getContentOffset();
  Vec2 instant = (o - lastSampleOffset_) * (1 / dt);
  lastSampleOffset_ = o;
  // The weight depends on elapsed time, so smoothing is similar at different frame rates. At 1/60
  // s it is about 0.43: a 6 point move is 360 points per second and lifts a zero estimate to about
  // 153. Holding the finger still lets the estimate decay, so a paused drag does not glide.
  float k = 1 - std::exp(-dt / kVelocitySmoothing);
  velocity_ = velocity_ + (instant - velocity_) * k;
}

void ScrollView::decelerate(float dt) {
  if (dt <= 0) return;
  Vec2 next = getContentOffset() + velocity_ * dt;
  // Raising to the power of dt makes the slowdown independent of frame rate. A glide at 1000
  // points per second drops to 46 after one second and passes the stop speed after about 1.5
  // seconds.
  velocity_ = velocity_ * std::pow(kGlideRetainPerSecond, dt);
  Vec2 clamped = clampOffset(next);
  bool outside = !(clamped == next);
  if (!bounceable_) {
    // Stop at the edge on the axis that hit it.
    if (clamped.x != next.x) velocity_.x = 0;
    if (clamped.y != next.y) velocity_.y = 0;
    next = clamped;
  }
  applyOffset(next);
  if ((bounceable_ && outside) || velocity_.length() < kGlideStopSpeed) {
    // Out of bounds the glide ends and the content springs back.
    relocateContainer(true);
  }
}

void ScrollView::stopDeceleration() {
  if (!decelerating_) return;
  decelerating_ = false;
  unschedule(kGlideKey);
}

// ---- drawing ----

void ScrollView::visit(Renderer& r) {
  if (!isVisible()) return;
  if (!clipping_) {
    Node::visit(r);
    return;
  }
  // The clip is the axis-aligned box around the view, so a rotated view clips to that larger box.
  // Each push needs its matching pop, or the clip would affect nodes drawn later.
  r.pushClip(getViewRect());
  Node::visit(r);
  r.popClip();
}

}  // namespace engine
