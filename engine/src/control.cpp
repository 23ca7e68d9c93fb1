/*
 * Base for touchable widgets: it keeps the enabled, selected and highlighted flags and a list of
 * actions to call for events. A flag that really changes triggers needsLayout(), where a subclass
 * can refresh its look from getState(). Subclasses report events through
 * sendActionsForControlEvents.
 */
#include "engine/control.h"

#include <algorithm>

#include "engine/scroll_view.h"

namespace engine {

Control::Control() {
  ignoreAnchorPointForPosition(false);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setContentSize(Size(0, 0));
  setTouchPriority(0);
  setSwallowsTouches(true);
  setTouchEnabled(true);
}

void Control::setEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  needsLayout();
}

void Control::setSelected(bool s) {
  if (selected_ == s) return;
  selected_ = s;
  needsLayout();
}

void Control::setHighlighted(bool h) {
  if (highlighted_ == h) return;
  highlighted_ = h;
  needsLayout();
}

// The flags can be set together, so the order decides: disabled hides highlighted, which hides
// selected.
ControlState Control::getState() const {
  if (!enabled_) return ControlState::Disabled;
  if (highlighted_) return ControlState::Highlighted;
  if (selected_) return ControlState::Selected;
  return ControlState::Normal;
}

// Returns an id for removeActionById, or 0 when there is no action or no event and nothing was
// added.
int Control::addTargetWithActionForControlEvents(Ref* target, ControlAction action,
                                                 ControlEvent events) {
  if (!action || events == ControlEvent::None) return 0;
  int id = nextId_++;
  entries_.push_back(Entry{id, target, std::move(action), events});
  return id;
}

// A null target matches every entry. Only the given event bits are cleared, and an entry goes once
// it has none left.
void Control::removeTargetWithActionForControlEvents(Ref* target, ControlEvent events) {
  unsigned drop = static_cast<unsigned>(events);
  for (Entry& e : entries_) {
    if (target && e.target != target) continue;
    e.events = static_cast<ControlEvent>(static_cast<unsigned>(e.events) & ~drop);
  }
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const Entry& e) { return e.events == ControlEvent::None; }),
                 entries_.end());
}

void Control::removeActionById(int id) {
  entries_.erase(
      std::remove_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; }),
      entries_.end());
}

// Handles a combined mask one event at a time, from the lowest bit up, so an action always
// receives a single event.
void Control::sendActionsForControlEvents(ControlEvent events) {
  // An action may replace the scene and so drop the last other reference.
  RefPtr<Control> keep(this);
  for (unsigned bit = 1; bit <= static_cast<unsigned>(ControlEvent::AllEvents); bit <<= 1) {
    auto ev = static_cast<ControlEvent>(bit);
    if (!hasAnyEvent(events, ev)) continue;
    // Snapshot the ids: actions may change the list while being called.
    std::vector<int> ids;
    for (const Entry& e : entries_)
      if (hasAnyEvent(e.events, ev)) ids.push_back(e.id);
    for (int id : ids) {
      auto it = std::find_if(entries_.begin(), entries_.end(),
                             [id](const Entry& e) { return e.id == id; });
      // An earlier action may have removed this entry or its event.
      if (it == entries_.end() || !hasAnyEvent(it->events, ev)) continue;
      // Copied because the action may erase its own entry while running.
      ControlAction action = it->action;
      action(this, ev);
    }
  }
}

bool Control::isTouchInside(Touch* touch) const {
  Vec2 p = touch->getLocation();
  if (ScrollView::isClippedAt(this, p)) return false;
  // The bounding box is in the parent's coordinates, so the touch is converted to those and not to
  // the control's own.
  if (getParent()) p = getParent()->convertToNodeSpace(p);
  return boundingBox().containsPoint(p);
}

bool Control::hasVisibleParents() const {
  for (const Node* n = this; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return true;
}

bool Control::canTakeTouches() const { return enabled_ && isRunning() && hasVisibleParents(); }

}  // namespace engine
