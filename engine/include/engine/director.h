// The director owns the running scene and the frame. One frame, in order:
// queued input (touches, back key), actions, the scheduler's per-frame updates
// and timers, a pending scene switch, the autorelease pool, then drawing when a
// renderer is attached. Hosts call mainLoop() once per frame.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "engine/geometry.h"
#include "engine/ref.h"

namespace engine {

class Renderer;
class Scene;
class TransitionScene;

enum class ResolutionPolicy { ShowAll, ExactFit, NoBorder };

class Director {
 public:
  static Director& instance();

  // ---- geometry ----
  // The device's frame (window) size in pixels.
  void setFrameSize(const Size& s);
  const Size& getFrameSize() const { return frameSize_; }
  void setDesignResolutionSize(float w, float h, ResolutionPolicy policy);
  // The design size (what the game lays out in).
  const Size& getWinSize() const { return designSize_; }
  Size getVisibleSize() const;
  Vec2 getVisibleOrigin() const;
  // Where the design area lands in the frame (letterboxed for show-all), in
  // frame pixels with the origin at the top-left.
  Rect getViewportInFrame() const;
  // Frame pixel (origin top-left) to design coordinates (origin bottom-left).
  Vec2 frameToDesign(const Vec2& framePoint) const;
  void setContentScaleFactor(float f) { contentScale_ = f; }
  float getContentScaleFactor() const { return contentScale_; }

  // ---- timing ----
  void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
  double getAnimationInterval() const { return animationInterval_; }
  void setDisplayStats(bool on) { displayStats_ = on; }
  bool isDisplayStats() const { return displayStats_; }
  void stopAnimation() { animating_ = false; }
  void startAnimation() { animating_ = true; }
  bool isAnimating() const { return animating_; }
  uint64_t getTotalFrames() const { return frames_; }

  // ---- scenes ----
  // The first scene (may be a transition from nothing).
  void runWithScene(Scene* scene);
  // Replaces the running scene at the end of this frame's updates.
  void replaceScene(Scene* scene);
  Scene* getRunningScene() const { return running_.get(); }
  // The scene that will replace the running one this frame, if any.
  Scene* getNextScene() const { return next_.get(); }
  // Ends the application: the running scene leaves; hosts stop their loop.
  void end();
  bool isEnded() const { return ended_; }
  // Called when the transition's time is up: its in-scene becomes the running
  // scene without entering again.
  void finishTransition(TransitionScene* t);

  // ---- input (delivered at the start of the next frame) ----
  void queueTouchBegan(const Vec2& designPoint);
  void queueTouchMoved(const Vec2& designPoint);
  void queueTouchEnded(const Vec2& designPoint);
  void queueTouchCancelled();
  void queueBackKey();

  // ---- the frame ----
  void mainLoop(float dt);
  void setRenderer(Renderer* r) { renderer_ = r; }
  Renderer* getRenderer() const { return renderer_; }
  // Draws the running scene with the attached renderer (mainLoop calls it).
  void drawScene();

  // Leaves and drops the running scene, clears input, timers and actions: a
  // clean slate for the next test or the next application run.
  void reset();

 private:
  Director();
  void switchScene();

  struct InputEvent {
    enum Kind { Began, Moved, Ended, Cancelled, Back } kind;
    Vec2 point;
  };

  Size frameSize_{640, 960};
  Size designSize_{640, 960};
  ResolutionPolicy policy_ = ResolutionPolicy::ShowAll;
  float scaleX_ = 1, scaleY_ = 1;
  float contentScale_ = 1;
  double animationInterval_ = 1.0 / 60;
  bool displayStats_ = false;
  bool animating_ = true;
  bool ended_ = false;
  uint64_t frames_ = 0;

  RefPtr<Scene> running_;
  RefPtr<Scene> next_;
  bool nextFromTransition_ = false;
  std::deque<InputEvent> input_;
  Renderer* renderer_ = nullptr;
};

}  // namespace engine
