// Actions: timed changes of a node (move, fade, scale, rotate, tint), their
// combinations (sequence, spawn, repeat) and call-backs. An action is run by
// Node::runAction, which hands it to the ActionManager; the same action object
// must not run on two nodes at once (use clone()). create() functions return
// autoreleased objects; composite actions retain their parts.
#pragma once

#include <functional>
#include <vector>

#include "engine/geometry.h"
#include "engine/ref.h"

namespace engine {

// Models a node's animation as objects that a runner starts with startWithTarget(), advances with
// step() until isDone() is true, and ends with stop(). step() takes seconds and update() takes a
// fraction of the whole length, so the classes that change a node put their effect in update().
// Finite actions can be nested in Sequence, Spawn and Repeat, while RepeatForever and Speed stand
// outside that branch and pass time on through step(). While it runs, an action keeps per-run
// state and a borrowed node pointer in itself, which is why one object serves one node at a time.
class Node;

class Action : public Ref {
 public:
  virtual void startWithTarget(Node* target);
  virtual void stop();
  // A subclass that keeps this default counts as finished whenever it is asked, so anything that
  // lasts must override it.
  virtual bool isDone() const { return true; }
  // Advances by dt seconds.
  virtual void step(float dt) = 0;
  // Sets the state at normalised time t in [0, 1].
  virtual void update(float t) = 0;
  // The inline clones below pass only their creation parameters to create(), so the tag returns to
  // -1 and progress is not carried over. Retain the result to keep it beyond the current
  // autorelease pool.
  virtual Action* clone() const = 0;  // autoreleased copy, not started

  Node* getTarget() const { return target_; }
  Node* getOriginalTarget() const { return originalTarget_; }
  int getTag() const { return tag_; }
  void setTag(int t) { tag_ = t; }

 protected:
  Node* target_ = nullptr;  // borrowed while running
  Node* originalTarget_ = nullptr;
  // Actions that were never tagged all share -1, so choose another value to pick out a single one.
  int tag_ = -1;
};

// The type that Sequence, Spawn and Repeat accept as parts: it has a length and may have a
// reverse.
class FiniteTimeAction : public Action {
 public:
  float getDuration() const { return duration_; }
  // ActionInterval compares its elapsed time with this value on each isDone() call, so a change
  // counts at once: 1 s into a 2 s action, setting 0.5 makes it done.
  void setDuration(float d) { duration_ = d; }
  // An action that undoes this one (autoreleased), or null when there is none.
  virtual FiniteTimeAction* reverse() const { return nullptr; }
  // Redeclared only to narrow the return type, so a composite can clone a part and store it
  // without a cast.
  FiniteTimeAction* clone() const override = 0;

 protected:
  float duration_ = 0;
};

// Happens at once, on its first step.
class ActionInstant : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  // Uses a flag and not the duration: with a length of 0, a time test would already hold before
  // the first step and the effect could be skipped.
  bool isDone() const override { return done_; }
  void step(float dt) override;

 private:
  bool done_ = false;
};

class ActionInterval : public FiniteTimeAction {
 public:
  bool initWithDuration(float d);
  void startWithTarget(Node* target) override;
  // A zero duration is done from the outset, since 0 >= 0. The runner must therefore step before
  // it tests, or the final state is not applied.
  bool isDone() const override { return elapsed_ >= duration_; }
  void step(float dt) override;
  float getElapsed() const { return elapsed_; }
  ActionInterval* clone() const override = 0;

 protected:
  float elapsed_ = 0;
  bool firstTick_ = true;
};

// ---- instants ----
class CallFunc : public ActionInstant {
 public:
  static CallFunc* create(std::function<void()> fn);
  void update(float t) override;
  CallFunc* clone() const override;

 private:
  // Captured objects live as long as this copy of the function does, but a captured raw pointer
  // does not keep its object alive.
  std::function<void()> fn_;
};

// Calls back with the node that runs the action.
class CallFuncN : public ActionInstant {
 public:
  static CallFuncN* create(std::function<void(Node*)> fn);
  void update(float t) override;
  CallFuncN* clone() const override;

 private:
  std::function<void(Node*)> fn_;
};

// Although Hide looks like its opposite, reverse() is inherited here and returns null; the same
// goes for Hide.
class Show : public ActionInstant {
 public:
  static Show* create();
  void update(float t) override;
  Show* clone() const override { return create(); }
};

class Hide : public ActionInstant {
 public:
  static Hide* create();
  void update(float t) override;
  Hide* clone() const override { return create(); }
};

class RemoveSelf : public ActionInstant {
 public:
  static RemoveSelf* create(bool cleanup = true);
  void update(float t) override;
  RemoveSelf* clone() const override { return create(cleanup_); }

 private:
  bool cleanup_ = true;
};

class Place : public ActionInstant {
 public:
  static Place* create(const Vec2& p);
  void update(float t) override;
  Place* clone() const override { return create(pos_); }

 private:
  Vec2 pos_;
};

// ---- intervals ----
class MoveTo : public ActionInterval {
 public:
  static MoveTo* create(float d, const Vec2& to);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  MoveTo* clone() const override { return create(duration_, to_); }

 protected:
  // clone() reads to_ alone, so to_ must keep the requested end point during a run; from_ and
  // delta_ belong to one run.
  Vec2 to_, from_, delta_;
};

class MoveBy : public ActionInterval {
 public:
  static MoveBy* create(float d, const Vec2& delta);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  MoveBy* clone() const override { return create(duration_, delta_); }
  // Same length, opposite offset: (10, -5) becomes (-10, 5), so playing both adds up to no
  // movement.
  MoveBy* reverse() const override { return create(duration_, delta_ * -1); }

 private:
  // clone() and reverse() read delta_ even in the middle of a run, so it must stay the full
  // requested offset and not shrink to what is left.
  Vec2 delta_, start_, previous_;
};

class ScaleTo : public ActionInterval {
 public:
  static ScaleTo* create(float d, float s) { return create(d, s, s); }
  static ScaleTo* create(float d, float sx, float sy);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  ScaleTo* clone() const override { return create(duration_, endX_, endY_); }

 protected:
  float endX_ = 1, endY_ = 1, startX_ = 1, startY_ = 1;
};

// update() is inherited from ScaleTo, which knows nothing of the factors kept here, so they have
// to be turned into ScaleTo's absolute start and end values before it runs.
class ScaleBy : public ScaleTo {
 public:
  static ScaleBy* create(float d, float s) { return create(d, s, s); }
  static ScaleBy* create(float d, float sx, float sy);
  void startWithTarget(Node* target) override;
  // Must be overridden: the ScaleTo version would copy the absolute end scale and lose the
  // relative factors.
  ScaleBy* clone() const override { return create(duration_, byX_, byY_); }
  // Factors multiply, so the way back is the reciprocal: 2 becomes 0.5, and 2 * 0.5 = 1. This
  // holds for non-zero factors.
  ScaleBy* reverse() const override { return create(duration_, 1 / byX_, 1 / byY_); }

 private:
  float byX_ = 1, byY_ = 1;
};

class RotateTo : public ActionInterval {
 public:
  static RotateTo* create(float d, float deg);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  RotateTo* clone() const override { return create(duration_, to_); }

 private:
  float to_ = 0, start_ = 0, delta_ = 0;
};

class RotateBy : public ActionInterval {
 public:
  static RotateBy* create(float d, float deg);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  RotateBy* clone() const override { return create(duration_, by_); }
  // Angles add up, so the sign flips: 90 degrees is undone by -90.
  RotateBy* reverse() const override { return create(duration_, -by_); }

 private:
  float by_ = 0, start_ = 0;
};

class FadeTo : public ActionInterval {
 public:
  static FadeTo* create(float d, uint8_t opacity);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  FadeTo* clone() const override { return create(duration_, to_); }

 protected:
  // The difference of the two can be negative and does not fit this type: from 200 to 50 is -150,
  // which would wrap to 106 if stored in a uint8_t. Work it out in a signed or floating type.
  uint8_t to_ = 255, from_ = 255;
};

// Adds no state of its own and runs on FadeTo's start and update code; what differs is create(),
// clone() and having a reverse.
class FadeIn : public FadeTo {
 public:
  static FadeIn* create(float d);
  FadeIn* clone() const override { return create(duration_); }
  // Returns the base type because FadeOut is not yet defined here, and a narrowed return type
  // needs a complete class.
  FiniteTimeAction* reverse() const override;
};

class FadeOut : public FadeTo {
 public:
  static FadeOut* create(float d);
  FadeOut* clone() const override { return create(duration_); }
  FiniteTimeAction* reverse() const override;
};

class TintTo : public ActionInterval {
 public:
  static TintTo* create(float d, const Color3B& to);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  TintTo* clone() const override { return create(duration_, to_); }

 private:
  Color3B to_, from_;
};

class Blink : public ActionInterval {
 public:
  static Blink* create(float d, unsigned blinks);
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  Blink* clone() const override { return create(duration_, blinks_); }

 private:
  unsigned blinks_ = 1;
  bool originalVisible_ = true;
};

// Does nothing in update(); the elapsed time counted by ActionInterval is the whole effect.
class DelayTime : public ActionInterval {
 public:
  static DelayTime* create(float d);
  void update(float) override {}
  DelayTime* clone() const override { return create(duration_); }
  // A pause has no direction, but it returns an equal one and not null, so that it keeps its place
  // and length in a reversed sequence.
  DelayTime* reverse() const override { return create(duration_); }
};

// Runs its actions one after another.
class Sequence : public ActionInterval {
 public:
  // An object holds just two parts, so a longer list has to be nested: A, B, C can become ((A, B),
  // C).
  static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
  static Sequence* createTwo(FiniteTimeAction* a, FiniteTimeAction* b);
  ~Sequence() override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  Sequence* clone() const override;
  // Depends on the parts: MoveTo and CallFunc, for example, inherit a reverse() that returns null,
  // so a sequence can be undone in full only if each part has a reverse.
  Sequence* reverse() const override;

 private:
  // Both raw pointers carry a counted reference, so replacing one means retaining the new part and
  // releasing the old.
  FiniteTimeAction* first_ = nullptr;
  FiniteTimeAction* second_ = nullptr;
  float split_ = 0;
  int last_ = -1;
};

// Runs its actions together; lasts as long as the longest.
class Spawn : public ActionInterval {
 public:
  static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
  ~Spawn() override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  Spawn* clone() const override;

 private:
  // Each element carries a reference, so erasing one without a release would leak it.
  std::vector<FiniteTimeAction*> actions_;
};

class Repeat : public ActionInterval {
 public:
  static Repeat* create(FiniteTimeAction* action, unsigned times);
  ~Repeat() override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  // Counts finished rounds in place of time. With times_ = 3 it is done when total_ is exactly 3;
  // the test is for equality, so total_ must not step past times_, or the action would go on.
  bool isDone() const override { return total_ == times_; }
  Repeat* clone() const override;

 private:
  FiniteTimeAction* inner_ = nullptr;
  unsigned times_ = 1, total_ = 0;
};

// Derives from Action and not FiniteTimeAction, so the compiler refuses it as a part of Sequence,
// Spawn or Repeat, which need a part that ends.
class RepeatForever : public Action {
 public:
  // Takes an interval, so an instant such as CallFunc must first be wrapped, for example in a
  // Sequence with a DelayTime.
  static RepeatForever* create(ActionInterval* action);
  ~RepeatForever() override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void step(float dt) override;
  // With no total length there is no normalised time, so progress comes through step() alone.
  void update(float) override {}
  // It does not end by itself; it has to be removed from its target or stopped from outside.
  bool isDone() const override { return false; }
  RepeatForever* clone() const override;

 private:
  ActionInterval* inner_ = nullptr;
};

// Changes an action's speed (the node-graph timelines use it for time scale).
class Speed : public Action {
 public:
  static Speed* create(ActionInterval* action, float speed);
  ~Speed() override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void step(float dt) override;
  // Left empty because time is passed on in step(); calling update() directly does not move the
  // inner action.
  void update(float) override {}
  bool isDone() const override;
  Speed* clone() const override;

 private:
  // Held with a counted reference, so the inner action lives at least as long as this wrapper.
  ActionInterval* inner_ = nullptr;
  float speed_ = 1;
};

}  // namespace engine
