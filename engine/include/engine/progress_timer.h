// Progress timers: a node that shows part of a sprite's picture by a
// percentage, as a bar (a sub-rectangle growing from the midpoint along the
// change-rate axes) or radially (a sweep clockwise from 12 o'clock around the
// midpoint, or counter-clockwise when reversed). The timer's content size is
// the sprite's; the sprite is not a child and is drawn only through the timer,
// with its own colour and opacity times the timer's displayed ones.
//
// Lifetimes: the timer retains its sprite; create() and the actions return
// autoreleased objects.
#pragma once

#include <vector>

#include "engine/action.h"
#include "engine/node.h"
#include "engine/renderer.h"
#include "engine/sprite.h"

namespace engine {

class ProgressTimer : public Node {
 public:
  enum class Type { Radial, Bar };

  // Null (logged) for a null sprite.
  static ProgressTimer* create(Sprite* sprite);
  ~ProgressTimer() override;

  Sprite* getSprite() const { return sprite_; }
  void setSprite(Sprite* sprite);
  Type getType() const { return type_; }
  void setType(Type t) { type_ = t; }
  // 0..100; values outside are clamped.
  float getPercentage() const { return percentage_; }
  void setPercentage(float p);
  // Fractions of the content size, clamped to 0..1. Bars grow from it; radial
  // timers sweep around it.
  const Vec2& getMidpoint() const { return midpoint_; }
  void setMidpoint(const Vec2& m);
  // Bars only: how much each axis follows the percentage; (1,0) grows
  // horizontally only, (0,1) vertically only, (1,1) both.
  const Vec2& getBarChangeRate() const { return barChangeRate_; }
  void setBarChangeRate(const Vec2& r) { barChangeRate_ = r; }
  // Radial only: sweep counter-clockwise.
  bool isReverseDirection() const { return reverse_; }
  void setReverseDirection(bool r) { reverse_ = r; }

  // The visible part as a triangle list in node space with texture uvs and
  // the draw colour (empty when nothing shows).
  std::vector<Vertex> visibleTriangles() const;

  const char* typeName() const override { return "ProgressTimer"; }
  void draw(Renderer& r, const AffineTransform& world) override;

 private:
  Sprite* sprite_ = nullptr;  // retained
  Type type_ = Type::Radial;
  float percentage_ = 0;
  Vec2 midpoint_{0.5f, 0.5f};
  Vec2 barChangeRate_{1, 1};
  bool reverse_ = false;
};

// Moves a ProgressTimer's percentage from its current value to `percent`.
class ProgressTo : public ActionInterval {
 public:
  static ProgressTo* create(float duration, float percent);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  ProgressTo* clone() const override { return create(duration_, to_); }

 private:
  float to_ = 100, from_ = 0;
  ProgressTimer* timer_ = nullptr;  // the target when it is a ProgressTimer
};

class ProgressFromTo : public ActionInterval {
 public:
  static ProgressFromTo* create(float duration, float fromPercent, float toPercent);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  ProgressFromTo* clone() const override { return create(duration_, from_, to_); }
  ProgressFromTo* reverse() const override { return create(duration_, to_, from_); }

 private:
  float from_ = 0, to_ = 100;
  ProgressTimer* timer_ = nullptr;
};

}  // namespace engine
