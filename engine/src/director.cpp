/*
 * Owns the running scene, maps frame coordinates to design coordinates and advances the game one
 * frame at a time. Input and scene changes are only queued when requested; mainLoop delivers the
 * input first and calls switchScene after actions and timers have run, so a scene is not replaced
 * in the middle of its own update. end is the exception and tears the running scene down at once.
 * The scale factors come from the frame size, the design size and the policy together, and the
 * coordinate methods all rely on them.
 */
#include "engine/director.h"

#include <algorithm>

#include "engine/action_manager.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/scheduler.h"
#include "engine/script_engine.h"
#include "engine/touch.h"
#include "engine/transition.h"

namespace engine {

Director& Director::instance() {
  static Director d;
  return d;
}

Director::Director() = default;

void Director::setFrameSize(const Size& s) {
  frameSize_ = s;
  // The scale depends on the frame size, so it is worked out again with the design size and policy
  // already in use.
  setDesignResolutionSize(designSize_.width, designSize_.height, policy_);
}

void Director::setDesignResolutionSize(float w, float h, ResolutionPolicy policy) {
  if (w <= 0 || h <= 0) {
    ENGINE_LOGE("Director: invalid design resolution %.1f x %.1f", w, h);
    return;
  }
  designSize_ = Size(w, h);
  policy_ = policy;
  float sx = frameSize_.width / w, sy = frameSize_.height / h;
  switch (policy) {
    case ResolutionPolicy::ShowAll:
      // The smaller ratio fits the whole design into the frame: 960 x 640 in 1920 x 1080 gives
      // min(2, 1.6875), leaving bars 150 wide at the left and right.
      scaleX_ = scaleY_ = std::min(sx, sy);
      break;
    case ResolutionPolicy::NoBorder:
      // The larger ratio fills the frame and cuts off the excess: the same sizes give scale 2, a
      // visible size of 960 x 540 and a visible origin of (0, 50).
      scaleX_ = scaleY_ = std::max(sx, sy);
      break;
    case ResolutionPolicy::ExactFit:
      scaleX_ = sx;
      scaleY_ = sy;
      break;
  }
}

Size Director::getVisibleSize() const {
  if (policy_ != ResolutionPolicy::NoBorder) return designSize_;
  return Size(frameSize_.width / scaleX_, frameSize_.height / scaleY_);
}

Vec2 Director::getVisibleOrigin() const {
  if (policy_ != ResolutionPolicy::NoBorder) return Vec2(0, 0);
  Size v = getVisibleSize();
  return Vec2((designSize_.width - v.width) / 2, (designSize_.height - v.height) / 2);
}

Rect Director::getViewportInFrame() const {
  float w = designSize_.width * scaleX_, h = designSize_.height * scaleY_;
  // Centres the scaled design; the origin turns negative when the design overflows the frame, as
  // with NoBorder.
  return Rect((frameSize_.width - w) / 2, (frameSize_.height - h) / 2, w, h);
}

Vec2 Director::frameToDesign(const Vec2& p) const {
  Rect vp = getViewportInFrame();
  float x = (p.x - vp.origin.x) / scaleX_;
  float yFromTop = (p.y - vp.origin.y) / scaleY_;
  // Frame y grows downwards and design y upwards, hence the flip. With 960 x 640 at scale 2 in a
  // 1920 x 1080 frame, the top edge lies 50 units below the design's top and maps to y = 590.
  return Vec2(x, designSize_.height - yFromTop);
}

void Director::runWithScene(Scene* scene) {
  if (!ENGINE_ASSERT(
          scene,
          "This command can only be used to start the Director. There is already a scene present."))
    return;
  if (running_) {
    replaceScene(scene);
    return;
  }
  next_.reset(scene);
  nextFromTransition_ = false;
  ended_ = false;
  animating_ = true;
}

void Director::replaceScene(Scene* scene) {
  if (!ENGINE_ASSERT(scene, "the scene should not be null")) return;
  next_.reset(scene);
  nextFromTransition_ = false;
}

void Director::finishTransition(TransitionScene* t) {
  // A transition that is no longer the running scene has no say in what comes next.
  if (running_.get() != t) return;
  // A replaceScene issued meanwhile wins over the transition's own end.
  if (next_ && next_.get() != t->inScene()) return;
  next_.reset(t->inScene());
  nextFromTransition_ = true;
}

void Director::switchScene() {
  RefPtr<Scene> next = next_;
  // Cleared before the callbacks below, so a replaceScene made from onEnter is kept for the next
  // frame. The local references hold both scenes until the switch is done.
  next_.reset();
  RefPtr<Scene> old = running_;
  auto* nextTransition = dynamic_cast<TransitionScene*>(next.get());
  auto* oldTransition = dynamic_cast<TransitionScene*>(old.get());

  if (old) {
    if (nextFromTransition_ && oldTransition) {
      // The transition already left its out-scene and entered its in-scene.
      oldTransition->onExit();
      oldTransition->cleanup();
    } else if (nextTransition) {
      // The transition leaves the old scene when it ends.
      nextTransition->setOutScene(old.get());
    } else {
      old->onExitTransitionDidStart();
      old->onExit();
      old->cleanup();
    }
  }
  running_ = next;
  // After a transition the in-scene has already been entered, and a second onEnter would start it
  // twice.
  if (!nextFromTransition_) {
    next->onEnter();
    if (!nextTransition) next->onEnterTransitionDidFinish();
  }
  nextFromTransition_ = false;
}

void Director::end() {
  if (running_) {
    running_->onExitTransitionDidStart();
    running_->onExit();
    running_->cleanup();
  }
  running_.reset();
  next_.reset();
  ended_ = true;
}

void Director::queueTouchBegan(const Vec2& p) { input_.push_back({InputEvent::Began, p}); }
void Director::queueTouchMoved(const Vec2& p) { input_.push_back({InputEvent::Moved, p}); }
void Director::queueTouchEnded(const Vec2& p) { input_.push_back({InputEvent::Ended, p}); }
void Director::queueTouchCancelled() { input_.push_back({InputEvent::Cancelled, {}}); }
void Director::queueBackKey() { input_.push_back({InputEvent::Back, {}}); }

void Director::mainLoop(float dt) {
  if (ended_ || !animating_) return;
  if (dt < 0) dt = 0;
  // 1. input
  std::deque<InputEvent> events;
  // Events queued by the handlers themselves land in the emptied input_ and wait for the next
  // frame.
  events.swap(input_);
  TouchDispatcher& touches = TouchDispatcher::instance();
  for (const InputEvent& e : events) {
    switch (e.kind) {
      case InputEvent::Began:
        touches.touchBegan(e.point);
        break;
      case InputEvent::Moved:
        touches.touchMoved(e.point);
        break;
      case InputEvent::Ended:
        touches.touchEnded(e.point);
        break;
      case InputEvent::Cancelled:
        touches.touchCancelled();
        break;
      case InputEvent::Back:
        BackKeyDispatcher::instance().dispatchBack();
        break;
    }
    // A handler may have called end, in which case the remaining events and the rest of the frame
    // are dropped.
    if (ended_) return;
  }
  // 2. actions, 3. per-frame updates and timers; the frame's scripts share one budget
  if (ScriptEngine* script = ScriptEngine::current()) script->newFrame();
  ActionManager::instance().update(dt);
  Scheduler::instance().update(dt);
  // 4. scene switch requested during this frame
  if (next_) switchScene();
  ++frames_;
  // 5. objects autoreleased during the frame
  AutoreleasePool::current().clear();
  // 6. drawing
  if (renderer_) drawScene();
}

void Director::drawScene() {
  if (!renderer_) return;
  renderer_->beginFrame();
  if (running_) running_->visit(*renderer_);
  renderer_->endFrame();
}

void Director::reset() {
  end();
  input_.clear();
  TouchDispatcher::instance().touchCancelled();
  ActionManager::instance().reset();
  Scheduler::instance().reset();
  AutoreleasePool::current().clear();
  // end has just set ended_, which would keep mainLoop from doing anything, so it is cleared again
  // here.
  ended_ = false;
  animating_ = true;
  frames_ = 0;
}

}  // namespace engine
