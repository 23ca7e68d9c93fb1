/*
 * Decides between tap and drag only when the finger lifts: the start point and m_bMoved are
 * gathered on the way, then the touch is either cancelled or finished by engine::Menu.
 */
#include "TapMenu.h"

#include <cmath>

bool CTapMenu::initWithItems(const std::vector<engine::MenuItem*>& items, EDragRule rule,
                             int priority) {
  for (engine::MenuItem* item : items)
    if (item) addChild(item);
  m_eRule = rule;
  setTouchPriority(priority);
  setSwallowsTouches(true);
  return true;
}

bool CTapMenu::onTouchBegan(engine::Touch* touch) {
  m_tBeginPoint = touch->getLocation();
  m_bMoved = false;
  return engine::Menu::onTouchBegan(touch);
}

void CTapMenu::onTouchMoved(engine::Touch* touch) {
  m_bMoved = true;
  engine::Menu::onTouchMoved(touch);
}

void CTapMenu::onTouchEnded(engine::Touch* touch) {
  // The cast drops the fraction, so a vertical drag starts at 20 points: 19.9 becomes 19, a tap.
  const int dy = static_cast<int>(touch->getLocation().y - m_tBeginPoint.y);
  const bool drag = m_bMoved && (m_eRule == DRAG_ANY_MOVE || std::abs(dy) > 19);
  if (drag) {
    // A scroll, not a press: back to waiting, the button unpressed.
    cancelTracking();
    return;
  }
  m_bMoved = false;
  engine::Menu::onTouchEnded(touch);
}
