// Single-touch input. The host feeds touches (in design coordinates) to the
// TouchDispatcher, which asks its handlers in priority order (a lower number
// first; equal priorities in registration order). A handler claims a touch by
// returning true from onTouchBegan; if it swallows, nobody after it sees the
// touch. Moved, ended and cancelled go only to the handlers that claimed it.
// Handlers are borrowed; they must remove themselves before they die.
#pragma once

#include <vector>

#include "engine/geometry.h"

namespace engine {

class Touch {
 public:
  int id() const { return id_; }
  Vec2 getLocation() const { return location_; }
  Vec2 getPreviousLocation() const { return previous_; }
  Vec2 getStartLocation() const { return start_; }
  Vec2 getDelta() const { return location_ - previous_; }

  void setTouchInfo(int id, const Vec2& location);
  void moveTo(const Vec2& location);

 private:
  int id_ = 0;
  Vec2 location_, previous_, start_;
};

class TouchDelegate {
 public:
  virtual ~TouchDelegate() = default;
  virtual bool onTouchBegan(Touch* touch) = 0;
  virtual void onTouchMoved(Touch*) {}
  virtual void onTouchEnded(Touch*) {}
  virtual void onTouchCancelled(Touch*) {}
};

class TouchDispatcher {
 public:
  static TouchDispatcher& instance();

  // Adding or removing during a dispatch takes effect when the dispatch ends
  // (a removed handler is not called again even within it).
  void addHandler(TouchDelegate* d, int priority, bool swallows);
  void removeHandler(TouchDelegate* d);
  void removeAllHandlers();
  bool hasHandler(const TouchDelegate* d) const;
  void setPriority(TouchDelegate* d, int priority);

  // The one touch: began, moved, ended, cancelled (location in design space).
  void touchBegan(const Vec2& location);
  void touchMoved(const Vec2& location);
  void touchEnded(const Vec2& location);
  void touchCancelled();
  bool isTouchActive() const { return active_; }

  void setDispatchEvents(bool on) { enabled_ = on; }
  bool isDispatchEvents() const { return enabled_; }

 private:
  struct Handler {
    TouchDelegate* delegate;
    int priority;
    bool swallows;
    unsigned order;
    bool claimed = false;
    bool removed = false;
  };
  enum class Phase { Moved, Ended, Cancelled };
  void dispatchToClaimers(Phase phase);
  void applyPending();

  std::vector<Handler> handlers_;  // sorted by (priority, order)
  std::vector<Handler> toAdd_;
  std::vector<TouchDelegate*> toRemove_;
  bool dispatching_ = false;
  bool active_ = false;
  bool enabled_ = true;
  unsigned nextOrder_ = 0;
  int nextTouchId_ = 0;
  Touch touch_;
};

// The back key (Android's back button; Escape on the desktop).
class BackKeyDelegate {
 public:
  virtual ~BackKeyDelegate() = default;
  virtual void keyBackClicked() = 0;
  virtual void keyMenuClicked() {}
};

class BackKeyDispatcher {
 public:
  static BackKeyDispatcher& instance();
  void addDelegate(BackKeyDelegate* d);
  void removeDelegate(BackKeyDelegate* d);
  void removeAllDelegates() { delegates_.clear(); }
  bool hasDelegate(const BackKeyDelegate* d) const;
  // Calls every registered delegate in registration order.
  void dispatchBack();
  void dispatchMenu();

 private:
  std::vector<BackKeyDelegate*> delegates_;
};

}  // namespace engine
