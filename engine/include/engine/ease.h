// Easing: wraps an interval action and reshapes its time. The curve functions
// are exposed so that node-graph timelines share them.
#pragma once

#include "engine/action.h"

namespace engine {

namespace easing {
// At t = 0.5 and rate 2 this gives 0.25, behind linear time, while quadOut gives about 0.71, ahead
// of it. A rate of 1 leaves time unchanged in both.
float quadIn(float t, float rate);   // t^rate
float quadOut(float t, float rate);  // t^(1/rate)
float inOut(float t, float rate);
float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);
float expoIn(float t);
float expoOut(float t);
float expoInOut(float t);
float backIn(float t);
float backOut(float t);
float backInOut(float t);
float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);
// The elastic curves take their period on every call, with no default here; the action classes
// below supply 0.3 when the caller names none.
float elasticIn(float t, float period);
float elasticOut(float t, float period);
float elasticInOut(float t, float period);
}  // namespace easing

// Abstract because of ease(): the base does the wrapping of the inner action, and each class
// generated below adds just its curve, a factory and a clone.
class ActionEase : public ActionInterval {
 public:
  ~ActionEase() override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  ActionInterval* getInner() const { return inner_; }

 protected:
  bool initWithAction(ActionInterval* action);
  // Takes the action's time and returns the reshaped one. It is const, so a curve depends on t and
  // on parameters fixed beforehand, not on earlier frames.
  virtual float ease(float t) const = 0;
  // Null until set. It is a plain pointer, not a RefPtr, so destroying the member releases nothing
  // by itself.
  ActionInterval* inner_ = nullptr;
};

// Declares the class only; create, clone and ease each need a definition elsewhere for every name
// used with this macro.
#define ENGINE_DECLARE_EASE(Name)                \
  class Name : public ActionEase {               \
   public:                                       \
    static Name* create(ActionInterval* action); \
    Name* clone() const override;                \
                                                 \
   protected:                                    \
    float ease(float t) const override;          \
  };

// Default is used twice, as create's default argument and as the member's initial value, so the
// two cannot drift apart. Param becomes a member of each generated class, which means ActionEase
// cannot reach it.
#define ENGINE_DECLARE_EASE_PARAM(Name, Param, Default)             \
  class Name : public ActionEase {                                  \
   public:                                                          \
    static Name* create(ActionInterval* action, float p = Default); \
    Name* clone() const override;                                   \
                                                                    \
   protected:                                                       \
    float ease(float t) const override;                             \
    float Param = Default;                                          \
  };

// Expands to create(action, float p = 2.0f) and a protected field rate_ that starts at 2.
ENGINE_DECLARE_EASE_PARAM(EaseIn, rate_, 2.0f)
ENGINE_DECLARE_EASE_PARAM(EaseOut, rate_, 2.0f)
ENGINE_DECLARE_EASE_PARAM(EaseInOut, rate_, 2.0f)
ENGINE_DECLARE_EASE(EaseSineIn)
ENGINE_DECLARE_EASE(EaseSineOut)
ENGINE_DECLARE_EASE(EaseSineInOut)
ENGINE_DECLARE_EASE(EaseExponentialIn)
ENGINE_DECLARE_EASE(EaseExponentialOut)
ENGINE_DECLARE_EASE(EaseExponentialInOut)
ENGINE_DECLARE_EASE(EaseBackIn)
ENGINE_DECLARE_EASE(EaseBackOut)
ENGINE_DECLARE_EASE(EaseBackInOut)
ENGINE_DECLARE_EASE(EaseBounceIn)
ENGINE_DECLARE_EASE(EaseBounceOut)
ENGINE_DECLARE_EASE(EaseBounceInOut)
ENGINE_DECLARE_EASE_PARAM(EaseElasticIn, period_, 0.3f)
ENGINE_DECLARE_EASE_PARAM(EaseElasticOut, period_, 0.3f)
ENGINE_DECLARE_EASE_PARAM(EaseElasticInOut, period_, 0.3f)

#undef ENGINE_DECLARE_EASE
#undef ENGINE_DECLARE_EASE_PARAM

}  // namespace engine
