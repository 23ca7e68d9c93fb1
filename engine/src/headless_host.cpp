/*
 * Drives the Director from a plain loop, one frame at a time, and passes it touches and back key
 * presses. The run methods and gestures all end in runFrame, which picks a time step, moves the
 * settable clock and then calls the main loop. Touches are only queued, so a gesture runs a frame
 * after each one.
 */
#include "engine/headless_host.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/clock.h"
#include "engine/director.h"

namespace engine {

namespace {
double realSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

HeadlessHost::HeadlessHost(const Size& frameSize) {
  Director::instance().setFrameSize(frameSize);
  fixedDt_ = static_cast<float>(Director::instance().getAnimationInterval());
}

void HeadlessHost::runFrame() {
  Director& d = Director::instance();
  float dt = fixedDt_;
  if (realTime_) {
    double interval = d.getAnimationInterval();
    double now = realSeconds();
    // The first real-time frame acts as if the last one ended one interval ago. The wait is then
    // about 0 and dt about one interval, not the time since the clock's epoch.
    if (lastReal_ < 0) lastReal_ = now - interval;
    double wait = lastReal_ + interval - now;
    if (wait > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(wait));
      now = realSeconds();
    }
    dt = static_cast<float>(now - lastReal_);
    lastReal_ = now;
  }
  // The clock moves before the main loop, so code in the frame reads the time after the step. A dt
  // of 1/60 s adds 16667 microseconds.
  if (advanceClock_ && Clock::isSet())
    Clock::advanceMicros(static_cast<int64_t>(std::llround(dt * 1e6)));
  d.mainLoop(dt);
  ++frames_;
  elapsed_ += dt;
}

void HeadlessHost::runFrames(int n) {
  for (int i = 0; i < n && !Director::instance().isEnded(); ++i) runFrame();
}

void HeadlessHost::runFor(float seconds) {
  float end = elapsed_ + seconds;
  while (elapsed_ < end && !Director::instance().isEnded()) runFrame();
}

bool HeadlessHost::runUntil(const std::function<bool()>& pred, float maxSeconds) {
  float end = elapsed_ + maxSeconds;
  while (!pred()) {
    if (elapsed_ >= end || Director::instance().isEnded()) return pred();
    runFrame();
  }
  return true;
}

void HeadlessHost::touchDown(const Vec2& p) { Director::instance().queueTouchBegan(p); }
void HeadlessHost::touchMove(const Vec2& p) { Director::instance().queueTouchMoved(p); }
void HeadlessHost::touchUp(const Vec2& p) { Director::instance().queueTouchEnded(p); }

void HeadlessHost::tap(const Vec2& p) {
  touchDown(p);
  runFrame();
  touchUp(p);
  runFrame();
}

void HeadlessHost::drag(const Vec2& from, const Vec2& to, int steps) {
  touchDown(from);
  runFrame();
  // At least one step keeps the division valid. With 4 steps k is 0.25, 0.5, 0.75 and 1, so the
  // last move lands on the end point.
  steps = steps < 1 ? 1 : steps;
  for (int i = 1; i <= steps; ++i) {
    float k = static_cast<float>(i) / steps;
    touchMove(from + (to - from) * k);
    runFrame();
  }
  touchUp(to);
  runFrame();
}

void HeadlessHost::backKey() { Director::instance().queueBackKey(); }

}  // namespace engine
