/*
 * Bends the linear progress of an action into a curve. The easing functions take progress from 0
 * to 1 and return the eased progress, and ActionEase wraps another action, passing it start, stop
 * and the converted progress. The two macros generate the concrete classes, which differ only in
 * the curve and an optional parameter. Some curves leave the range 0 to 1 on the way, so the
 * wrapped action must accept such values.
 */
#include "engine/ease.h"

#include <cmath>

namespace engine {

namespace easing {
namespace {
constexpr float kPi = 3.14159265358979f;
}

// The exponent is the rate, so the curve is quadratic only at rate 2, where t = 0.5 gives 0.25.
float quadIn(float t, float rate) { return std::pow(t, rate); }
float quadOut(float t, float rate) { return std::pow(t, 1 / rate); }
// Joins two mirrored halves at 0.5: with rate 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
float inOut(float t, float rate) {
  t *= 2;
  if (t < 1) return 0.5f * std::pow(t, rate);
  return 1.0f - 0.5f * std::pow(2 - t, rate);
}
float sineIn(float t) { return -std::cos(t * kPi / 2) + 1; }
float sineOut(float t) { return std::sin(t * kPi / 2); }
float sineInOut(float t) { return -0.5f * (std::cos(kPi * t) - 1); }
float expoIn(float t) { return t == 0 ? 0 : std::pow(2.0f, 10 * (t - 1)) - 0.001f; }
// The formula reaches only 1 - 2^-10, about 0.999, at the end, so t = 1 is answered exactly.
float expoOut(float t) { return t == 1 ? 1 : -std::pow(2.0f, -10 * t) + 1; }
float expoInOut(float t) {
  if (t == 0 || t == 1) return t;
  t *= 2;
  if (t < 1) return 0.5f * std::pow(2.0f, 10 * (t - 1));
  return 0.5f * (-std::pow(2.0f, -10 * (t - 1)) + 2);
}
// Dips below zero before moving forward: t = 0.5 gives about -0.088. backOut mirrors this and
// overshoots to about 1.088.
float backIn(float t) {
  const float o = 1.70158f;
  return t * t * ((o + 1) * t - o);
}
float backOut(float t) {
  const float o = 1.70158f;
  t -= 1;
  return t * t * ((o + 1) * t + o) + 1;
}
float backInOut(float t) {
  const float o = 1.70158f * 1.525f;
  t *= 2;
  if (t < 1) return (t * t * ((o + 1) * t - o)) / 2;
  t -= 2;
  return (t * t * ((o + 1) * t + o)) / 2 + 1;
}
// Four parabolas with the same curvature, 7.5625 being 2.75 squared. They meet at height 1 where t
// is 1/2.75, 2/2.75 and 2.5/2.75, and the later three dip to 0.75, 0.9375 and 0.984375.
float bounceOut(float t) {
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}
// Plays bounceOut backwards and upside down, so the small bounces come first.
float bounceIn(float t) { return 1 - bounceOut(1 - t); }
float bounceInOut(float t) {
  if (t < 0.5f) return bounceIn(t * 2) * 0.5f;
  return bounceOut(t * 2 - 1) * 0.5f + 0.5f;
}
float elasticIn(float t, float period) {
  if (t == 0 || t == 1) return t;
  // A quarter period of shift puts the sine at -1 when the shifted t is 0, which makes the curve
  // arrive at exactly 1.
  float s = period / 4;
  t -= 1;
  return -std::pow(2.0f, 10 * t) * std::sin((t - s) * kPi * 2 / period);
}
float elasticOut(float t, float period) {
  if (t == 0 || t == 1) return t;
  float s = period / 4;
  return std::pow(2.0f, -10 * t) * std::sin((t - s) * kPi * 2 / period) + 1;
}
float elasticInOut(float t, float period) {
  if (t == 0 || t == 1) return t;
  t *= 2;
  // A zero period would divide by zero below, so 0.45 stands in for it.
  if (period == 0) period = 0.3f * 1.5f;
  float s = period / 4;
  t -= 1;
  if (t < 0) return -0.5f * std::pow(2.0f, 10 * t) * std::sin((t - s) * kPi * 2 / period);
  return std::pow(2.0f, -10 * t) * std::sin((t - s) * kPi * 2 / period) * 0.5f + 1;
}
}  // namespace easing

ActionEase::~ActionEase() {
  if (inner_) inner_->release();
}

// Takes its duration from the wrapped action and holds a reference to it, which the destructor
// gives back. The action must not be null.
bool ActionEase::initWithAction(ActionInterval* action) {
  initWithDuration(action->getDuration());
  inner_ = action;
  action->retain();
  return true;
}

void ActionEase::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  inner_->startWithTarget(target);
}

void ActionEase::stop() {
  inner_->stop();
  ActionInterval::stop();
}

void ActionEase::update(float t) { inner_->update(ease(t)); }

// The clone gets its own copy of the wrapped action, so two eased actions do not share one inner
// progress.
#define ENGINE_DEFINE_EASE(Name, expr)                          \
  Name* Name::create(ActionInterval* action) {                  \
    auto* e = new Name();                                       \
    e->initWithAction(action);                                  \
    e->autorelease();                                           \
    return e;                                                   \
  }                                                             \
  Name* Name::clone() const { return create(inner_->clone()); } \
  float Name::ease(float t) const { return expr; }

// As above, with one extra number stored in the member named by Param and handed on to clones;
// ease reads it on each update.
#define ENGINE_DEFINE_EASE_PARAM(Name, Param, expr)                    \
  Name* Name::create(ActionInterval* action, float p) {                \
    auto* e = new Name();                                              \
    e->initWithAction(action);                                         \
    e->Param = p;                                                      \
    e->autorelease();                                                  \
    return e;                                                          \
  }                                                                    \
  Name* Name::clone() const { return create(inner_->clone(), Param); } \
  float Name::ease(float t) const { return expr; }

ENGINE_DEFINE_EASE_PARAM(EaseIn, rate_, easing::quadIn(t, rate_))
ENGINE_DEFINE_EASE_PARAM(EaseOut, rate_, easing::quadOut(t, rate_))
ENGINE_DEFINE_EASE_PARAM(EaseInOut, rate_, easing::inOut(t, rate_))
ENGINE_DEFINE_EASE(EaseSineIn, easing::sineIn(t))
ENGINE_DEFINE_EASE(EaseSineOut, easing::sineOut(t))
ENGINE_DEFINE_EASE(EaseSineInOut, easing::sineInOut(t))
ENGINE_DEFINE_EASE(EaseExponentialIn, easing::expoIn(t))
ENGINE_DEFINE_EASE(EaseExponentialOut, easing::expoOut(t))
ENGINE_DEFINE_EASE(EaseExponentialInOut, easing::expoInOut(t))
ENGINE_DEFINE_EASE(EaseBackIn, easing::backIn(t))
ENGINE_DEFINE_EASE(EaseBackOut, easing::backOut(t))
ENGINE_DEFINE_EASE(EaseBackInOut, easing::backInOut(t))
ENGINE_DEFINE_EASE(EaseBounceIn, easing::bounceIn(t))
ENGINE_DEFINE_EASE(EaseBounceOut, easing::bounceOut(t))
ENGINE_DEFINE_EASE(EaseBounceInOut, easing::bounceInOut(t))
ENGINE_DEFINE_EASE_PARAM(EaseElasticIn, period_, easing::elasticIn(t, period_))
ENGINE_DEFINE_EASE_PARAM(EaseElasticOut, period_, easing::elasticOut(t, period_))
ENGINE_DEFINE_EASE_PARAM(EaseElasticInOut, period_, easing::elasticInOut(t, period_))

}  // namespace engine
