/*
 * Routes a single touch to registered delegates and passes back and menu key presses to a separate
 * list. Touch handlers stay sorted by priority and then by registration order; those that return
 * true from onTouchBegan are marked as claimed and receive the later phases. While a dispatch
 * runs, additions and removals are queued and applyPending carries them out afterwards, so the
 * handler list keeps its size under the loop. Key delegates use a simpler scheme: the dispatch
 * walks a copy and checks each entry again before calling it.
 */
#include "engine/touch.h"

#include <algorithm>

namespace engine {

void Touch::setTouchInfo(int id, const Vec2& location) {
  id_ = id;
  // A new touch has not moved yet, so all three positions start out equal.
  location_ = previous_ = start_ = location;
}

void Touch::moveTo(const Vec2& location) {
  // Must come before the next assignment, or the previous position would equal the new one.
  previous_ = location_;
  location_ = location;
}

TouchDispatcher& TouchDispatcher::instance() {
  static TouchDispatcher d;
  return d;
}

void TouchDispatcher::addHandler(TouchDelegate* d, int priority, bool swallows) {
  if (!d) return;
  if (dispatching_) {
    // A handler re-added in the same dispatch it was removed in stays.
    toRemove_.erase(std::remove(toRemove_.begin(), toRemove_.end(), d), toRemove_.end());
    toAdd_.push_back(Handler{d, priority, swallows, nextOrder_++});
    return;
  }
  // A second registration is ignored, including its priority and swallow flag; setPriority is the
  // way to change the order.
  if (hasHandler(d)) return;
  Handler h{d, priority, swallows, nextOrder_++};
  // Smaller priority numbers are called first. With handlers at 0, 0 and 5, a new one at 0 lands
  // third, after its equals and before the 5.
  auto pos = std::upper_bound(
      handlers_.begin(), handlers_.end(), h, [](const Handler& a, const Handler& b) {
        return a.priority < b.priority || (a.priority == b.priority && a.order < b.order);
      });
  handlers_.insert(pos, h);
}

void TouchDispatcher::removeHandler(TouchDelegate* d) {
  if (!d) return;
  if (dispatching_) {
    // The flag silences the handler at once for the rest of this dispatch, while its slot stays so
    // that indexes and references into the vector hold.
    for (Handler& h : handlers_)
      if (h.delegate == d) h.removed = true;
    // An addition queued earlier in the same dispatch is withdrawn too.
    toAdd_.erase(std::remove_if(toAdd_.begin(), toAdd_.end(),
                                [d](const Handler& h) { return h.delegate == d; }),
                 toAdd_.end());
    toRemove_.push_back(d);
    return;
  }
  handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(),
                                 [d](const Handler& h) { return h.delegate == d; }),
                  handlers_.end());
}

void TouchDispatcher::removeAllHandlers() {
  if (dispatching_) {
    for (Handler& h : handlers_) {
      h.removed = true;
      toRemove_.push_back(h.delegate);
    }
    toAdd_.clear();
    return;
  }
  handlers_.clear();
}

// Answers as if pending changes were already applied: queued additions count, flagged removals do
// not.
bool TouchDispatcher::hasHandler(const TouchDelegate* d) const {
  for (const Handler& h : handlers_)
    if (h.delegate == d && !h.removed) return true;
  for (const Handler& h : toAdd_)
    if (h.delegate == d) return true;
  return false;
}

void TouchDispatcher::setPriority(TouchDelegate* d, int priority) {
  for (Handler& h : handlers_) {
    if (h.delegate != d || h.removed) continue;
    // Copied first because removeHandler may erase the element h refers to. The return below also
    // matters, since the loop cannot continue over a changed vector.
    bool swallows = h.swallows;
    removeHandler(d);
    addHandler(d, priority, swallows);
    return;
  }
  for (Handler& h : toAdd_)
    if (h.delegate == d) h.priority = priority;
}

// Call this only after dispatching_ is cleared; otherwise addHandler would queue the additions
// again instead of inserting them.
void TouchDispatcher::applyPending() {
  std::vector<TouchDelegate*> removes;
  removes.swap(toRemove_);
  for (TouchDelegate* d : removes) {
    handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(),
                                   [d](const Handler& h) { return h.delegate == d && h.removed; }),
                    handlers_.end());
  }
  std::vector<Handler> adds;
  adds.swap(toAdd_);
  for (const Handler& h : adds) addHandler(h.delegate, h.priority, h.swallows);
}

void TouchDispatcher::touchBegan(const Vec2& location) {
  if (!enabled_) return;
  if (active_) touchCancelled();  // one touch at a time
  touch_.setTouchInfo(++nextTouchId_, location);
  active_ = true;
  dispatching_ = true;
  // Claims belong to one touch, so marks left from an earlier one must not carry over.
  for (Handler& h : handlers_) h.claimed = false;
  for (size_t i = 0; i < handlers_.size(); ++i) {
    if (handlers_[i].removed) continue;
    TouchDelegate* d = handlers_[i].delegate;
    if (d->onTouchBegan(&touch_)) {
      // The vector does not change during a dispatch, so the index still holds.
      handlers_[i].claimed = true;
      // Claiming alone does not stop the search. If the first handler claims without swallowing
      // and the second claims and swallows, both follow the touch and a third is never asked.
      if (handlers_[i].swallows) break;
    }
  }
  dispatching_ = false;
  applyPending();
}

void TouchDispatcher::dispatchToClaimers(Phase phase) {
  dispatching_ = true;
  for (size_t i = 0; i < handlers_.size(); ++i) {
    Handler& h = handlers_[i];
    // The removed flag is checked at each step because an earlier delegate in this same loop may
    // have removed a later one.
    if (!h.claimed || h.removed) continue;
    switch (phase) {
      case Phase::Moved:
        h.delegate->onTouchMoved(&touch_);
        break;
      case Phase::Ended:
        h.delegate->onTouchEnded(&touch_);
        break;
      case Phase::Cancelled:
        h.delegate->onTouchCancelled(&touch_);
        break;
    }
  }
  dispatching_ = false;
  applyPending();
}

void TouchDispatcher::touchMoved(const Vec2& location) {
  if (!enabled_ || !active_) return;
  touch_.moveTo(location);
  dispatchToClaimers(Phase::Moved);
}

void TouchDispatcher::touchEnded(const Vec2& location) {
  if (!enabled_ || !active_) return;
  touch_.moveTo(location);
  // Cleared before the delegates run, so a touchCancelled call made from onTouchEnded returns at
  // once instead of starting a nested dispatch.
  active_ = false;
  dispatchToClaimers(Phase::Ended);
  for (Handler& h : handlers_) h.claimed = false;
}

void TouchDispatcher::touchCancelled() {
  // enabled_ is not tested here, so a touch that was open when the dispatcher was disabled can
  // still be cancelled.
  if (!active_) return;
  active_ = false;
  dispatchToClaimers(Phase::Cancelled);
  for (Handler& h : handlers_) h.claimed = false;
}

BackKeyDispatcher& BackKeyDispatcher::instance() {
  static BackKeyDispatcher d;
  return d;
}

void BackKeyDispatcher::addDelegate(BackKeyDelegate* d) {
  if (d && !hasDelegate(d)) delegates_.push_back(d);
}

// Shrinks the list immediately, even during a key dispatch, which works because the dispatch loops
// walk a copy.
void BackKeyDispatcher::removeDelegate(BackKeyDelegate* d) {
  auto it = std::find(delegates_.begin(), delegates_.end(), d);
  if (it != delegates_.end()) *it = nullptr;  // compacted after a dispatch
  delegates_.erase(std::remove(delegates_.begin(), delegates_.end(), nullptr), delegates_.end());
}

bool BackKeyDispatcher::hasDelegate(const BackKeyDelegate* d) const {
  return std::find(delegates_.begin(), delegates_.end(), d) != delegates_.end();
}

void BackKeyDispatcher::dispatchBack() {
  // A delegate may switch screens (and so remove delegates) while called.
  std::vector<BackKeyDelegate*> snapshot(delegates_);
  // The membership test skips delegates removed by an earlier callback. Ones added by a callback
  // are not in the copy and wait for the next key press.
  for (BackKeyDelegate* d : snapshot)
    if (hasDelegate(d)) d->keyBackClicked();
}

void BackKeyDispatcher::dispatchMenu() {
  std::vector<BackKeyDelegate*> snapshot(delegates_);
  for (BackKeyDelegate* d : snapshot)
    if (hasDelegate(d)) d->keyMenuClicked();
}

}  // namespace engine
