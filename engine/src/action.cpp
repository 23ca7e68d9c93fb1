/*
 * Runs changes on a node over time. For timed actions, step() adds up the elapsed time, turns it
 * into a fraction from 0 to 1 and passes it to update(), which works from values captured in
 * startWithTarget(); so that call has to come before the first step. Composite actions retain
 * inner actions and drive them through the same start, update and stop calls with rescaled
 * fractions. stop() clears target_, and a callback can cause that in the middle of an update,
 * which is why target_ is tested again after inner calls. The create functions return autoreleased
 * objects, so whoever keeps one must retain it.
 */
#include "engine/action.h"

#include <algorithm>
#include <cmath>

#include "engine/node.h"

namespace engine {

namespace {
template <class T>
T* autoreleased(T* a) {
  a->autorelease();
  return a;
}
}  // namespace

void Action::startWithTarget(Node* target) {
  target_ = target;
  originalTarget_ = target;
}

void Action::stop() { target_ = nullptr; }

// ---- instant ----

void ActionInstant::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  done_ = false;
}

// done_ is set before update(1) runs, so a nested step from inside the callback does nothing.
void ActionInstant::step(float) {
  if (done_) return;
  done_ = true;
  update(1);
}

// ---- interval ----

bool ActionInterval::initWithDuration(float d) {
  // A zero duration would divide by zero; it behaves as "at once".
  duration_ = d > 0 ? d : 1e-6f;
  elapsed_ = 0;
  firstTick_ = true;
  return true;
}

// Rewinds the clock as well as setting the target, so one object can be run again; RepeatForever
// depends on this.
void ActionInterval::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  elapsed_ = 0;
  firstTick_ = true;
}

void ActionInterval::step(float dt) {
  if (firstTick_) {
    firstTick_ = false;
    elapsed_ = 0;
  } else {
    elapsed_ += dt;
  }
  // The first frame shows the start state, later frames move on.
  float t = elapsed_ / std::max(duration_, 1e-6f);
  update(std::max(0.0f, std::min(1.0f, t)));
}

// ---- call-backs and instants ----

CallFunc* CallFunc::create(std::function<void()> fn) {
  auto* a = new CallFunc();
  a->fn_ = std::move(fn);
  return autoreleased(a);
}

void CallFunc::update(float) {
  if (fn_) fn_();
}

// The function object is copied, so state captured by value is separate in the clone, while
// captured pointers and references still lead to the same objects.
CallFunc* CallFunc::clone() const { return create(fn_); }

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
  auto* a = new CallFuncN();
  a->fn_ = std::move(fn);
  return autoreleased(a);
}

void CallFuncN::update(float) {
  if (fn_) fn_(target_);
}

CallFuncN* CallFuncN::clone() const { return create(fn_); }

Show* Show::create() { return autoreleased(new Show()); }
void Show::update(float) {
  if (target_) target_->setVisible(true);
}

Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float) {
  if (target_) target_->setVisible(false);
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
  auto* a = new RemoveSelf();
  a->cleanup_ = cleanup;
  return autoreleased(a);
}
// Nothing is read from target_ after the call, since removing the node can stop this action and
// clear it.
void RemoveSelf::update(float) {
  if (target_) target_->removeFromParentAndCleanup(cleanup_);
}

Place* Place::create(const Vec2& p) {
  auto* a = new Place();
  a->pos_ = p;
  return autoreleased(a);
}
void Place::update(float) {
  if (target_) target_->setPosition(pos_);
}

// ---- move ----

MoveTo* MoveTo::create(float d, const Vec2& to) {
  auto* a = new MoveTo();
  a->initWithDuration(d);
  a->to_ = to;
  return autoreleased(a);
}

// The path is fixed here from the node's position at this moment, so update() writes absolute
// positions and overrides other moves made in between. target is dereferenced and must not be
// null.
void MoveTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  from_ = target->getPosition();
  delta_ = to_ - from_;
}

void MoveTo::update(float t) {
  if (target_) target_->setPosition(from_ + delta_ * t);
}

MoveBy* MoveBy::create(float d, const Vec2& delta) {
  auto* a = new MoveBy();
  a->initWithDuration(d);
  a->delta_ = delta;
  return autoreleased(a);
}

void MoveBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = previous_ = target->getPosition();
}

void MoveBy::update(float t) {
  if (!target_) return;
  // Relative: other actions moving the node at the same time add up.
  Vec2 current = target_->getPosition();
  // previous_ is what this action wrote last, so diff is what others added since. With delta 100
  // from x = 0, the node is at 50 when t = 0.5; if something else shifts it to 60, diff is 10,
  // start_ becomes 10, and t = 0.6 gives 70.
  Vec2 diff = current - previous_;
  start_ = start_ + diff;
  Vec2 next = start_ + delta_ * t;
  target_->setPosition(next);
  previous_ = next;
}

// ---- scale ----

ScaleTo* ScaleTo::create(float d, float sx, float sy) {
  auto* a = new ScaleTo();
  a->initWithDuration(d);
  a->endX_ = sx;
  a->endY_ = sy;
  return autoreleased(a);
}

void ScaleTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startX_ = target->getScaleX();
  startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
  if (!target_) return;
  target_->setScaleX(startX_ + (endX_ - startX_) * t);
  target_->setScaleY(startY_ + (endY_ - startY_) * t);
}

ScaleBy* ScaleBy::create(float d, float sx, float sy) {
  auto* a = new ScaleBy();
  a->initWithDuration(d);
  a->byX_ = sx;
  a->byY_ = sy;
  return autoreleased(a);
}

// The end scale is worked out at start and not in create(), because it depends on the node. A
// factor of 2 from scale 1.5 ends at 3; started again from 3, it ends at 6.
void ScaleBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startX_ = target->getScaleX();
  startY_ = target->getScaleY();
  endX_ = startX_ * byX_;
  endY_ = startY_ * byY_;
}

// ---- rotate ----

RotateTo* RotateTo::create(float d, float deg) {
  auto* a = new RotateTo();
  a->initWithDuration(d);
  a->to_ = deg;
  return autoreleased(a);
}

void RotateTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // The shorter way round.
  start_ = std::fmod(target->getRotation(), 360.0f);
  // From 350 to 10 the difference is -340, which becomes 20, so the node turns on to 370 and not
  // back through 180. A difference of exactly 180 keeps its sign.
  delta_ = to_ - start_;
  if (delta_ > 180) delta_ -= 360;
  if (delta_ < -180) delta_ += 360;
}

void RotateTo::update(float t) {
  if (target_) target_->setRotation(start_ + delta_ * t);
}

RotateBy* RotateBy::create(float d, float deg) {
  auto* a = new RotateBy();
  a->initWithDuration(d);
  a->by_ = deg;
  return autoreleased(a);
}

void RotateBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getRotation();
}

// No shortening here, unlike RotateTo: by_ = 720 makes two full turns. The angle is counted from
// start_, so rotation applied by others meanwhile is overwritten.
void RotateBy::update(float t) {
  if (target_) target_->setRotation(start_ + by_ * t);
}

// ---- fade and tint ----

FadeTo* FadeTo::create(float d, uint8_t opacity) {
  auto* a = new FadeTo();
  a->initWithDuration(d);
  a->to_ = opacity;
  return autoreleased(a);
}

void FadeTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  from_ = target->getOpacity();
}

void FadeTo::update(float t) {
  if (!target_) return;
  float v = from_ + (static_cast<float>(to_) - from_) * t;
  // Clamped before the cast, since a value outside 0 to 255 does not fit uint8_t. Rounding is to
  // the nearest: 255 to 0 at t = 0.5 gives 127.5, stored as 128.
  target_->setOpacity(static_cast<uint8_t>(std::lround(std::max(0.0f, std::min(255.0f, v)))));
}

FadeIn* FadeIn::create(float d) {
  auto* a = new FadeIn();
  a->initWithDuration(d);
  a->to_ = 255;
  return autoreleased(a);
}

// The reverse fades to 0, not back to the opacity the node had before the fade in.
FiniteTimeAction* FadeIn::reverse() const { return FadeOut::create(duration_); }

FadeOut* FadeOut::create(float d) {
  auto* a = new FadeOut();
  a->initWithDuration(d);
  a->to_ = 0;
  return autoreleased(a);
}

FiniteTimeAction* FadeOut::reverse() const { return FadeIn::create(duration_); }

TintTo* TintTo::create(float d, const Color3B& to) {
  auto* a = new TintTo();
  a->initWithDuration(d);
  a->to_ = to;
  return autoreleased(a);
}

void TintTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  from_ = target->getColor();
}

void TintTo::update(float t) {
  if (!target_) return;
  auto mix = [t](uint8_t a, uint8_t b) {
    // Computed in float so that a falling channel gets a negative difference: 200 to 100 at t =
    // 0.25 gives 175.
    return static_cast<uint8_t>(std::lround(a + (static_cast<float>(b) - a) * t));
  };
  target_->setColor(Color3B(mix(from_.r, to_.r), mix(from_.g, to_.g), mix(from_.b, to_.b)));
}

Blink* Blink::create(float d, unsigned blinks) {
  auto* a = new Blink();
  a->initWithDuration(d);
  // At least one blink, because update() divides by this count.
  a->blinks_ = std::max(1u, blinks);
  return autoreleased(a);
}

void Blink::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  originalVisible_ = target->isVisible();
}

// Puts back the visibility saved at start, whichever half of a blink was showing. This must come
// before the base stop(), which clears target_.
void Blink::stop() {
  if (target_) target_->setVisible(originalVisible_);
  ActionInterval::stop();
}

void Blink::update(float t) {
  if (!target_ || isDone()) return;
  // A slice is one blink: hidden for its first half, visible for the second. With 2 blinks a slice
  // is 0.5, so the node is hidden up to t = 0.25, shown until 0.5, then hidden again.
  float slice = 1.0f / blinks_;
  float m = std::fmod(t, slice);
  target_->setVisible(m > slice / 2);
}

DelayTime* DelayTime::create(float d) {
  auto* a = new DelayTime();
  a->initWithDuration(d);
  return autoreleased(a);
}

// ---- sequence ----

Sequence* Sequence::createTwo(FiniteTimeAction* a, FiniteTimeAction* b) {
  // Both parts must be non-null. They are retained here and released in the destructor, as the
  // sequence outlives the autorelease of its parts.
  auto* s = new Sequence();
  s->initWithDuration(a->getDuration() + b->getDuration());
  s->first_ = a;
  s->second_ = b;
  a->retain();
  b->retain();
  return autoreleased(s);
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
  std::vector<FiniteTimeAction*> list;
  for (FiniteTimeAction* a : actions)
    if (a) list.push_back(a);
  // An empty list passes through both tests and gets two delays, a single action gets one. There
  // are thus at least two items, the loop below runs, and acc really is a Sequence when it is
  // cast.
  if (list.empty()) list.push_back(DelayTime::create(0));
  if (list.size() == 1) list.push_back(DelayTime::create(0));
  FiniteTimeAction* acc = list[0];
  // Longer lists nest to the left: a, b, c becomes ((a, b), c).
  for (size_t i = 1; i < list.size(); ++i) acc = createTwo(acc, list[i]);
  return static_cast<Sequence*>(acc);
}

Sequence::~Sequence() {
  if (first_) first_->release();
  if (second_) second_->release();
}

void Sequence::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // The share of the whole taken by the first part: 1 s followed by 3 s gives 0.25. last_ = -1
  // means that neither part has been started yet; update() does that.
  split_ = first_->getDuration() / std::max(duration_, 1e-6f);
  last_ = -1;
}

// Only the part now running is stopped. A part not yet started has no target to let go of.
void Sequence::stop() {
  if (last_ == 0) first_->stop();
  if (last_ == 1) second_->stop();
  ActionInterval::stop();
}

void Sequence::update(float t) {
  int found;
  float newT;
  if (t < split_) {
    found = 0;
    newT = split_ != 0 ? t / split_ : 1;
  } else {
    found = 1;
    // With split_ 0.25, t = 0.625 is halfway through the second part: 0.375 / 0.75 = 0.5. A split_
    // of 1 means the second part has no length; it gets its end state at once, avoiding a division
    // by zero.
    newT = split_ == 1 ? 1 : (t - split_) / (1 - split_);
  }
  if (found == 1) {
    if (last_ == -1) {
      // The first part was skipped over in one step: run it to its end.
      first_->startWithTarget(target_);
      first_->update(1);
      first_->stop();
    } else if (last_ == 0) {
      // The last update of the first part usually fell short of 1, so its end state is applied
      // before the second part starts from it.
      first_->update(1);
      first_->stop();
    }
  } else if (found == 0 && last_ == 1) {
    // Going back (only happens under reversing eases): restart the first part.
    second_->update(0);
    second_->stop();
  }
  if (!target_) return;  // a call-back removed the node and stopped us
  FiniteTimeAction* part = found == 0 ? first_ : second_;
  // A part is started only when its turn comes, so it captures the node as the other part left it.
  if (found != last_) part->startWithTarget(target_);
  // Set before the part's update, because a callback in there may call stop(), which uses last_ to
  // pick the part to stop.
  last_ = found;
  part->update(newT);
}

Sequence* Sequence::clone() const {
  return createTwo(static_cast<FiniteTimeAction*>(first_->clone()),
                   static_cast<FiniteTimeAction*>(second_->clone()));
}

// Reverses both parts and swaps their order. Returns null if either part has no reverse.
Sequence* Sequence::reverse() const {
  FiniteTimeAction* b = second_->reverse();
  FiniteTimeAction* a = first_->reverse();
  if (!a || !b) return nullptr;
  return createTwo(b, a);
}

// ---- spawn ----

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
  // Lasts as long as its longest child. Null entries are skipped; the others are retained until
  // the destructor.
  auto* s = new Spawn();
  float d = 0;
  for (FiniteTimeAction* a : actions) {
    if (!a) continue;
    a->retain();
    s->actions_.push_back(a);
    d = std::max(d, a->getDuration());
  }
  s->initWithDuration(d);
  return autoreleased(s);
}

Spawn::~Spawn() {
  for (FiniteTimeAction* a : actions_) a->release();
}

void Spawn::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  for (FiniteTimeAction* a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
  for (FiniteTimeAction* a : actions_) a->stop();
  ActionInterval::stop();
}

void Spawn::update(float t) {
  // Back to seconds, since children differ in length. In a 4 s spawn, t = 0.25 makes now 1, so a 2
  // s child gets 0.5.
  float now = t * duration_;
  for (FiniteTimeAction* a : actions_) {
    // An earlier child in this loop may have stopped the whole spawn; the remaining ones must then
    // not run.
    if (!target_) return;
    float d = a->getDuration();
    a->update(d > 0 ? std::min(1.0f, now / d) : 1.0f);
  }
}

Spawn* Spawn::clone() const {
  std::vector<FiniteTimeAction*> copies;
  for (FiniteTimeAction* a : actions_) copies.push_back(static_cast<FiniteTimeAction*>(a->clone()));
  return create(copies);
}

// ---- repeat ----

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
  auto* r = new Repeat();
  r->initWithDuration(action->getDuration() * times);
  r->inner_ = action;
  r->times_ = std::max(1u, times);
  action->retain();
  return autoreleased(r);
}

Repeat::~Repeat() {
  if (inner_) inner_->release();
}

void Repeat::startWithTarget(Node* target) {
  total_ = 0;
  ActionInterval::startWithTarget(target);
  inner_->startWithTarget(target);
}

void Repeat::stop() {
  inner_->stop();
  ActionInterval::stop();
}

void Repeat::update(float t) {
  float scaled = t * times_;
  // With 3 rounds, t = 0.75 scales to 2.25: two rounds are brought to their end and the third gets
  // 0.25. At t = 1 all three are finished and the last line has nothing left to update.
  unsigned reached = std::min(times_, static_cast<unsigned>(std::floor(scaled)));
  // Finish every round the step went past, so each round's end state is applied.
  while (total_ < reached) {
    inner_->update(1);
    inner_->stop();
    ++total_;
    if (!target_) return;
    // After the final round the inner action stays stopped, leaving the node in its end state.
    if (total_ < times_) inner_->startWithTarget(target_);
  }
  if (total_ < times_) inner_->update(scaled - static_cast<float>(total_));
}

Repeat* Repeat::clone() const {
  return create(static_cast<FiniteTimeAction*>(inner_->clone()), times_);
}

RepeatForever* RepeatForever::create(ActionInterval* action) {
  auto* r = new RepeatForever();
  r->inner_ = action;
  action->retain();
  return autoreleased(r);
}

RepeatForever::~RepeatForever() {
  if (inner_) inner_->release();
}

void RepeatForever::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  inner_->startWithTarget(target);
}

void RepeatForever::stop() {
  inner_->stop();
  Action::stop();
}

void RepeatForever::step(float dt) {
  inner_->step(dt);
  if (inner_->isDone() && target_) {
    // Carry the time past the end into the next round so the rhythm holds.
    float over = inner_->getElapsed() - inner_->getDuration();
    inner_->startWithTarget(target_);
    // A freshly started interval ignores the time of its first step, so step(0) uses that one up.
    // With a 1 s round at 1.05 s, the next step then puts the new round at 0.05 s; without step(0)
    // that time would be lost.
    inner_->step(0);
    inner_->step(over);
  }
}

RepeatForever* RepeatForever::clone() const {
  return create(static_cast<ActionInterval*>(inner_->clone()));
}

Speed* Speed::create(ActionInterval* action, float speed) {
  auto* s = new Speed();
  s->inner_ = action;
  s->speed_ = speed;
  action->retain();
  return autoreleased(s);
}

Speed::~Speed() {
  if (inner_) inner_->release();
}

void Speed::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  inner_->startWithTarget(target);
}

// The inner action was given the target separately, so it needs its own stop(), for instance to
// let Blink restore visibility.
void Speed::stop() {
  inner_->stop();
  Action::stop();
}

// Only the time is scaled, and the inner action decides when it is done. A speed of 2 ends a 4 s
// action after about 2 s.
void Speed::step(float dt) { inner_->step(dt * speed_); }

bool Speed::isDone() const { return inner_->isDone(); }

Speed* Speed::clone() const {
  return create(static_cast<ActionInterval*>(inner_->clone()), speed_);
}

}  // namespace engine
