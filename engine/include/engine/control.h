// Controls: touchable widgets that report what happens to them as control
// events (bit flags) to registered actions, in the manner of mobile UI kits.
// Control is the base: enabled / selected / highlighted states, a touch
// priority (0 by default, swallowing) and the target-action list. Buttons
// (control_button.h) and the slider (control_slider.h) build on it.
//
// A control is placed by its anchor point (centre by default), unlike a
// plain layer. Lifetimes: create() functions return autoreleased nodes;
// targets are borrowed and only used as keys for removal; actions are copied.
#pragma once

#include <functional>
#include <vector>

#include "engine/layer.h"

namespace engine {

enum class ControlEvent : unsigned {
  None = 0,
  TouchDown = 1,         // a touch claimed inside the control
  TouchDragInside = 2,   // moved, still inside
  TouchDragOutside = 4,  // moved, still outside
  TouchDragEnter = 8,    // moved from outside to inside
  TouchDragExit = 16,    // moved from inside to outside
  TouchUpInside = 32,    // ended inside
  TouchUpOutside = 64,   // ended outside
  TouchCancel = 128,     // the system took the touch away
  ValueChanged = 256,    // the control's value changed (sliders)
  AllEvents = 511,
};

constexpr ControlEvent operator|(ControlEvent a, ControlEvent b) {
  return static_cast<ControlEvent>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr ControlEvent operator&(ControlEvent a, ControlEvent b) {
  return static_cast<ControlEvent>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr bool hasAnyEvent(ControlEvent set, ControlEvent e) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(e)) != 0;
}

// Looks of a control; one value at a time, ordered by precedence in getState().
enum class ControlState : unsigned { Normal = 1, Highlighted = 2, Disabled = 4, Selected = 8 };

using ControlAction = std::function<void(Ref* sender, ControlEvent event)>;

class Control : public Layer {
 public:
  Control();
  const char* typeName() const override { return "Control"; }

  virtual void setEnabled(bool e);
  bool isEnabled() const { return enabled_; }
  virtual void setSelected(bool s);
  bool isSelected() const { return selected_; }
  virtual void setHighlighted(bool h);
  bool isHighlighted() const { return highlighted_; }
  // Disabled, else highlighted, else selected, else normal.
  ControlState getState() const;

  // Registers `action` for every event in `events`; returns an id for removal.
  int addTargetWithActionForControlEvents(Ref* target, ControlAction action, ControlEvent events);
  // Stops the target's actions for `events` (a null target: everyone's).
  void removeTargetWithActionForControlEvents(Ref* target, ControlEvent events);
  void removeActionById(int id);
  // Calls the actions of each event in `events`, lowest bit first, in
  // registration order. Actions may add or remove actions while called.
  void sendActionsForControlEvents(ControlEvent events);

  // The touch is inside the control's bounding box (in its parent's space)
  // and not where a scroll view holding the control clips it away.
  virtual bool isTouchInside(Touch* touch) const;
  // This control and every ancestor are visible.
  bool hasVisibleParents() const;

 protected:
  // Relayout after a state change (buttons swap their pictures).
  virtual void needsLayout() {}
  // Claimable at all: enabled, running and visible with its ancestors.
  bool canTakeTouches() const;

 private:
  struct Entry {
    int id;
    Ref* target;
    ControlAction action;
    ControlEvent events;
  };
  std::vector<Entry> entries_;
  int nextId_ = 1;
  bool enabled_ = true, selected_ = false, highlighted_ = false;
};

}  // namespace engine
