#include "engine/progress_timer.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace engine {

namespace {
constexpr float kTwoPi = 6.28318530717958f;

float clamp01(float v) { return std::max(0.0f, std::min(1.0f, v)); }

// The sprite's quad as a box in node space plus the uv at its corners, so any
// point inside maps to its texture coordinate.
struct QuadMap {
  Vec2 pos[4], uv[4];  // bottom-left, bottom-right, top-right, top-left
  float x0() const { return pos[0].x; }
  float y0() const { return pos[0].y; }
  float x1() const { return pos[2].x; }
  float y1() const { return pos[2].y; }
  Vec2 point(const Vec2& f) const {
    return Vec2(x0() + f.x * (x1() - x0()), y0() + f.y * (y1() - y0()));
  }
  Vec2 uvAt(const Vec2& p) const {
    float fx = x1() != x0() ? (p.x - x0()) / (x1() - x0()) : 0;
    float fy = y1() != y0() ? (p.y - y0()) / (y1() - y0()) : 0;
    // The uv over a sprite quad is affine in the corner fractions (rotated
    // frames just permute the corners).
    return uv[0] + (uv[1] - uv[0]) * fx + (uv[3] - uv[0]) * fy;
  }
};
}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
  if (!sprite) {
    ENGINE_LOGE("ProgressTimer: create with a null sprite");
    return nullptr;
  }
  auto* p = new ProgressTimer();
  p->setAnchorPoint(Vec2(0.5f, 0.5f));
  p->setSprite(sprite);
  p->autorelease();
  return p;
}

ProgressTimer::~ProgressTimer() {
  if (sprite_) sprite_->release();
}

void ProgressTimer::setSprite(Sprite* sprite) {
  if (sprite == sprite_) return;
  if (sprite) sprite->retain();
  if (sprite_) sprite_->release();
  sprite_ = sprite;
  setContentSize(sprite ? sprite->getContentSize() : Size());
}

void ProgressTimer::setPercentage(float p) {
  percentage_ = std::isnan(p) ? 0 : std::max(0.0f, std::min(100.0f, p));
}

void ProgressTimer::setMidpoint(const Vec2& m) { midpoint_ = Vec2(clamp01(m.x), clamp01(m.y)); }

std::vector<Vertex> ProgressTimer::visibleTriangles() const {
  std::vector<Vertex> out;
  if (!sprite_ || percentage_ <= 0) return out;
  QuadMap q;
  if (!sprite_->quad(q.pos, q.uv)) return out;
  if (q.x1() <= q.x0() || q.y1() <= q.y0()) return out;

  Color3B sc = sprite_->getColor(), tc = getDisplayedColor();
  Color4B col(static_cast<uint8_t>(sc.r * tc.r / 255), static_cast<uint8_t>(sc.g * tc.g / 255),
              static_cast<uint8_t>(sc.b * tc.b / 255),
              static_cast<uint8_t>(sprite_->getOpacity() * getDisplayedOpacity() / 255));
  auto vertex = [&](const Vec2& p) { return Vertex{p, q.uvAt(p), col}; };
  float alpha = percentage_ / 100.0f;

  // A full timer of either type shows the whole quad.
  if (type_ == Type::Bar || alpha >= 1) {
    Vec2 rate(clamp01(barChangeRate_.x), clamp01(barChangeRate_.y));
    // Size of the shown part per axis (fractions), grown from the midpoint.
    Vec2 s(1 - rate.x + rate.x * alpha, 1 - rate.y + rate.y * alpha);
    Vec2 fmin(midpoint_.x * (1 - s.x), midpoint_.y * (1 - s.y));
    Vec2 fmax = fmin + s;
    if (s.x <= 0 || s.y <= 0) return out;
    Vec2 a = q.point(fmin), c = q.point(fmax), b(c.x, a.y), d(a.x, c.y);
    for (const Vec2& p : {a, b, c, a, c, d}) out.push_back(vertex(p));
    return out;
  }

  // Radial: a fan around the midpoint over the boundary points the sweep passes.
  Vec2 centre = q.point(midpoint_);
  float dir = reverse_ ? -1.0f : 1.0f;
  float sweep = kTwoPi * alpha;
  std::vector<Vec2> rim;
  rim.push_back(Vec2(centre.x, q.y1()));  // 12 o'clock
  Vec2 corners[4] = {{q.x1(), q.y1()}, {q.x1(), q.y0()}, {q.x0(), q.y0()}, {q.x0(), q.y1()}};
  // Corners by their angle in the sweep direction; sorting (rather than a
  // fixed walk) keeps the order right when the midpoint sits on an edge.
  std::vector<std::pair<float, Vec2>> byAngle;
  for (const Vec2& p : corners) {
    Vec2 v = p - centre;
    if (v.x == 0 && v.y == 0) continue;
    float angle = std::atan2(dir * v.x, v.y);
    if (angle < 0) angle += kTwoPi;
    byAngle.push_back({angle, p});
  }
  std::stable_sort(byAngle.begin(), byAngle.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& c : byAngle)
    if (c.first < sweep) rim.push_back(c.second);
  // Where the ray at the sweep angle leaves the box.
  Vec2 d(dir * std::sin(sweep), std::cos(sweep));
  float t = 1e30f;
  if (d.x > 1e-6f) t = std::min(t, (q.x1() - centre.x) / d.x);
  if (d.x < -1e-6f) t = std::min(t, (q.x0() - centre.x) / d.x);
  if (d.y > 1e-6f) t = std::min(t, (q.y1() - centre.y) / d.y);
  if (d.y < -1e-6f) t = std::min(t, (q.y0() - centre.y) / d.y);
  rim.push_back(centre + d * std::max(t, 0.0f));
  for (size_t i = 0; i + 1 < rim.size(); ++i) {
    out.push_back(vertex(centre));
    out.push_back(vertex(rim[i]));
    out.push_back(vertex(rim[i + 1]));
  }
  return out;
}

void ProgressTimer::draw(Renderer& r, const AffineTransform& world) {
  std::vector<Vertex> tris = visibleTriangles();
  if (tris.empty() || tris.front().color.a == 0) return;
  for (Vertex& v : tris) v.pos = world.apply(v.pos);
  r.drawTriangles(sprite_->getTexture(), tris.data(), tris.size(), sprite_->getBlendMode());
}

// ---- actions ----

ProgressTo* ProgressTo::create(float duration, float percent) {
  auto* a = new ProgressTo();
  a->initWithDuration(duration);
  a->to_ = percent;
  a->autorelease();
  return a;
}

void ProgressTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  timer_ = dynamic_cast<ProgressTimer*>(target);
  if (!timer_ && target)
    ENGINE_LOGE("ProgressTo: target %s is not a ProgressTimer", target->typeName());
  from_ = timer_ ? timer_->getPercentage() : 0;
}

void ProgressTo::update(float t) {
  if (timer_) timer_->setPercentage(from_ + (to_ - from_) * t);
}

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercent, float toPercent) {
  auto* a = new ProgressFromTo();
  a->initWithDuration(duration);
  a->from_ = fromPercent;
  a->to_ = toPercent;
  a->autorelease();
  return a;
}

void ProgressFromTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  timer_ = dynamic_cast<ProgressTimer*>(target);
  if (!timer_ && target) {
    ENGINE_LOGE("ProgressFromTo: target %s is not a ProgressTimer", target->typeName());
  }
}

void ProgressFromTo::update(float t) {
  if (timer_) timer_->setPercentage(from_ + (to_ - from_) * t);
}

}  // namespace engine
