/*
 * Calls per-frame callbacks and keyed timers, both identified by a target pointer that is compared
 * but never dereferenced here. While update walks its lists, additions go to pending lists and
 * removals only set a flag, so no element moves under the loop; update then erases the flagged
 * entries and merges the pending ones. Pausing a target skips its entries without dropping them.
 */
#include "engine/scheduler.h"

#include <algorithm>

#include "engine/node.h"

namespace engine {

Scheduler& Scheduler::instance() {
  static Scheduler s;
  return s;
}

void Scheduler::scheduleUpdate(const void* target, Callback fn) {
  for (auto* list : {&updates_, &pendingUpdates_}) {
    for (UpdateEntry& e : *list) {
      if (e.target == target && !e.removed) {
        // Replacing the callback in place keeps the target's position in the calling order.
        e.fn = std::move(fn);
        return;
      }
    }
  }
  UpdateEntry e{target, std::move(fn)};
  if (inPass_) {
    pendingUpdates_.push_back(std::move(e));
  } else {
    updates_.push_back(std::move(e));
  }
}

void Scheduler::unscheduleUpdate(const void* target) {
  for (auto* list : {&updates_, &pendingUpdates_})
    for (UpdateEntry& e : *list)
      if (e.target == target) e.removed = true;
  // During a pass the entry is only flagged; update erases it once its loops are done.
  if (!inPass_) {
    updates_.erase(std::remove_if(updates_.begin(), updates_.end(),
                                  [](const UpdateEntry& e) { return e.removed; }),
                   updates_.end());
  }
}

bool Scheduler::hasUpdate(const void* target) const {
  for (auto* list : {&updates_, &pendingUpdates_})
    for (const UpdateEntry& e : *list)
      if (e.target == target && !e.removed) return true;
  return false;
}

void Scheduler::schedule(const void* target, const std::string& key, Callback fn, float interval,
                         unsigned repeat, float delay) {
  for (auto* list : {&timers_, &pendingTimers_}) {
    for (Timer& t : *list) {
      if (t.target == target && t.key == key && !t.removed) {
        t.fn = std::move(fn);
        t.interval = interval;
        t.repeat = repeat;
        t.delay = delay;
        t.useDelay = delay > 0;
        // Rescheduling a live key restarts its count from zero rather than adding a second timer.
        t.elapsed = 0;
        return;
      }
    }
  }
  Timer t{target, key, std::move(fn), interval, repeat, delay, 0, delay > 0};
  if (inPass_) {
    pendingTimers_.push_back(std::move(t));
  } else {
    timers_.push_back(std::move(t));
  }
}

void Scheduler::unschedule(const void* target, const std::string& key) {
  for (auto* list : {&timers_, &pendingTimers_})
    for (Timer& t : *list)
      if (t.target == target && t.key == key) t.removed = true;
  if (!inPass_) {
    timers_.erase(
        std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.removed; }),
        timers_.end());
  }
}

bool Scheduler::isScheduled(const void* target, const std::string& key) const {
  for (auto* list : {&timers_, &pendingTimers_})
    for (const Timer& t : *list)
      if (t.target == target && t.key == key && !t.removed) return true;
  return false;
}

void Scheduler::unscheduleAll(const void* target) {
  unscheduleUpdate(target);
  for (auto* list : {&timers_, &pendingTimers_})
    for (Timer& t : *list)
      if (t.target == target) t.removed = true;
  if (!inPass_) {
    timers_.erase(
        std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.removed; }),
        timers_.end());
  }
  // The pause mark goes too, so a later object at the same address does not start out paused.
  paused_.erase(target);
}

void Scheduler::pauseTarget(const void* target) { paused_.insert(target); }

void Scheduler::resumeTarget(const void* target) { paused_.erase(target); }

bool Scheduler::isTargetPaused(const void* target) const { return paused_.count(target) != 0; }

void Scheduler::update(float dt) {
  // With a scale of 0, update callbacks still run but receive 0.
  dt *= timeScale_;
  inPass_ = true;
  // Index loops: callbacks may append (to the pending lists) or mark removals.
  for (size_t i = 0; i < updates_.size(); ++i) {
    if (updates_[i].removed || paused_.count(updates_[i].target)) continue;
    Callback fn = updates_[i].fn;  // the entry may be replaced while it runs
    fn(dt);
  }
  for (size_t i = 0; i < timers_.size(); ++i) {
    Timer* t = &timers_[i];
    // A paused timer gathers no time, so it resumes where it stopped.
    if (t->removed || paused_.count(t->target)) continue;
    t->elapsed += dt;
    // The delay replaces the first interval: delay 3 with interval 1 fires at 3, 4, 5. An interval
    // of 0 fires on each pass.
    float due = t->useDelay ? t->delay : t->interval;
    if (t->elapsed < due) continue;
    // The callback gets the whole time gathered, and the excess is not carried over: interval 0.5
    // with steps of 0.3 fires with 0.6, then counts from 0.
    float fired = t->elapsed;
    t->elapsed = 0;
    t->useDelay = false;
    // repeat counts the firings after the first, so 2 gives three in all.
    bool last = t->repeat == 0;
    if (!last && t->repeat != kRepeatForever) --t->repeat;
    // Flagged before the call, so a callback that schedules the same key again gets a new timer
    // instead of updating this finished one.
    if (last) t->removed = true;
    Callback fn = t->fn;
    fn(fired);
  }
  inPass_ = false;
  updates_.erase(std::remove_if(updates_.begin(), updates_.end(),
                                [](const UpdateEntry& e) { return e.removed; }),
                 updates_.end());
  timers_.erase(
      std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.removed; }),
      timers_.end());
  // Merged after the loops, so what a callback adds first runs in the next pass.
  for (UpdateEntry& e : pendingUpdates_)
    if (!e.removed) updates_.push_back(std::move(e));
  pendingUpdates_.clear();
  for (Timer& t : pendingTimers_)
    if (!t.removed) timers_.push_back(std::move(t));
  pendingTimers_.clear();
}

void Scheduler::reset() {
  updates_.clear();
  timers_.clear();
  pendingUpdates_.clear();
  pendingTimers_.clear();
  paused_.clear();
  timeScale_ = 1;
}

}  // namespace engine
