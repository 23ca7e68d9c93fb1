// The scheduler runs, once per frame and in this order: every per-frame update
// in the order it was scheduled, then the interval and one-shot timers in the
// order they were scheduled. Targets are borrowed pointers (nodes unschedule
// themselves on clean-up and destruction). Pausing a target pauses both.
//
// Changes made while a pass runs are safe: a removed entry is skipped at once;
// an added entry runs from the next frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace engine {

class Scheduler {
 public:
  using Callback = std::function<void(float)>;

  static Scheduler& instance();

  void scheduleUpdate(const void* target, Callback fn);
  void unscheduleUpdate(const void* target);
  bool hasUpdate(const void* target) const;

  // `repeat` extra firings after the first (kRepeatForever from node.h for
  // endless); the first firing comes after `delay` when delay > 0, otherwise
  // after `interval`. Re-scheduling a (target, key) replaces its timing and
  // callback.
  void schedule(const void* target, const std::string& key, Callback fn, float interval,
                unsigned repeat, float delay);
  void unschedule(const void* target, const std::string& key);
  bool isScheduled(const void* target, const std::string& key) const;
  // Removes the target's timers and its update.
  void unscheduleAll(const void* target);

  void pauseTarget(const void* target);
  void resumeTarget(const void* target);
  bool isTargetPaused(const void* target) const;

  // Time scale applied to dt (1 = normal).
  void setTimeScale(float s) { timeScale_ = s; }
  float timeScale() const { return timeScale_; }

  void update(float dt);
  // Drops everything (tests, application end).
  void reset();

 private:
  struct UpdateEntry {
    const void* target;
    Callback fn;
    bool removed = false;
  };
  struct Timer {
    const void* target;
    std::string key;
    Callback fn;
    float interval;
    unsigned repeat;  // remaining extra firings
    float delay;
    float elapsed = 0;
    bool useDelay;
    bool removed = false;
  };

  std::vector<UpdateEntry> updates_;
  std::vector<Timer> timers_;
  std::vector<UpdateEntry> pendingUpdates_;
  std::vector<Timer> pendingTimers_;
  std::unordered_set<const void*> paused_;
  bool inPass_ = false;
  float timeScale_ = 1;
};

}  // namespace engine
