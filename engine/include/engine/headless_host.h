// Runs the engine without a window: frames with a fixed or a real frame time,
// and a script of touches and back-key presses fed in as a person would.
// Scenario tests and demos use it; with a set Clock and a fixed frame time a
// run is repeatable (the clock is advanced by each frame's time).
#pragma once

#include <functional>
#include <vector>

#include "engine/geometry.h"

namespace engine {

class HeadlessHost {
 public:
  // Sets the director's frame size (the design size is left to the game).
  explicit HeadlessHost(const Size& frameSize = Size(640, 960));

  // Fixed frame time in seconds (default: the director's animation interval).
  void setFixedFrameTime(float dt) {
    fixedDt_ = dt;
    realTime_ = false;
  }
  // Frames take the wall-clock time that passed, and are paced at the
  // director's animation interval.
  void useRealTime() { realTime_ = true; }
  // Advance the engine Clock by each frame's time (on by default when the
  // clock is set).
  void setAdvanceClock(bool on) { advanceClock_ = on; }

  void runFrame();
  void runFrames(int n);
  void runFor(float seconds);
  // Runs until pred() is true or maxSeconds of frame time passed; returns pred().
  bool runUntil(const std::function<bool()>& pred, float maxSeconds);

  // Input, delivered at the start of the next frame, in design coordinates.
  void touchDown(const Vec2& p);
  void touchMove(const Vec2& p);
  void touchUp(const Vec2& p);
  // Down, a frame, up.
  void tap(const Vec2& p);
  // Down at `from`, `steps` moves over as many frames, up at `to`.
  void drag(const Vec2& from, const Vec2& to, int steps = 6);
  void backKey();

  uint64_t frames() const { return frames_; }
  float elapsed() const { return elapsed_; }

 private:
  float fixedDt_ = 1.0f / 60;
  bool realTime_ = false;
  bool advanceClock_ = true;
  uint64_t frames_ = 0;
  float elapsed_ = 0;
  double lastReal_ = -1;
};

}  // namespace engine
