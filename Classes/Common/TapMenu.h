// A one-button menu inside a scrolling list that tells a tap from a drag, so
// that a finger scrolling the list does not press the button under it. The
// chapter rows, stage tiles, role-info cells and prize cells each use one
// (their classes derive from it and keep their own names).
//
// Lifetimes: as any menu; the button is a child.
#pragma once

#include <cstdarg>
#include <vector>

#include "engine/menu.h"

class CTapMenu : public engine::Menu {
 public:
  // How a move turns a touch into a drag: a vertical distance above 19
  // points from where it began (lists that scroll vertically), or any move.
  enum EDragRule { DRAG_VERTICAL_20, DRAG_ANY_MOVE };

  // The menu registers at `priority` (1 for the lists), swallowing.
  bool initWithItems(const std::vector<engine::MenuItem*>& items, EDragRule rule, int priority);
  const char* typeName() const override { return "CTapMenu"; }

  bool onTouchBegan(engine::Touch* touch) override;
  void onTouchMoved(engine::Touch* touch) override;
  void onTouchEnded(engine::Touch* touch) override;

  bool isMoved() const { return m_bMoved; }

 protected:
  engine::Vec2 m_tBeginPoint;
  bool m_bMoved = false;
  EDragRule m_eRule = DRAG_VERTICAL_20;
};

// The factory trio of the one-button menus: a null-terminated list, a first
// item and a variadic rest, and an array. Null when the menu cannot be made.
#define BORRELS_TAP_MENU_FACTORIES(Class, Rule)                                                   \
  static Class* createWithArray(const std::vector<engine::MenuItem*>& items) {                    \
    Class* menu = new Class();                                                                    \
    if (!menu->initWithItems(items, Rule, 1)) {                                                   \
      menu->release();                                                                            \
      return nullptr;                                                                             \
    }                                                                                             \
    menu->autorelease();                                                                          \
    return menu;                                                                                  \
  }                                                                                               \
  static Class* create(engine::MenuItem* item, ...);                                              \
  static Class* createWithItems(engine::MenuItem* first, va_list rest) {                          \
    std::vector<engine::MenuItem*> items;                                                         \
    for (engine::MenuItem* i = first; i; i = va_arg(rest, engine::MenuItem*)) items.push_back(i); \
    return createWithArray(items);                                                                \
  }                                                                                               \
  const char* typeName() const override { return #Class; }

#define BORRELS_TAP_MENU_CREATE(Class)                \
  Class* Class::create(engine::MenuItem* item, ...) { \
    va_list rest;                                     \
    va_start(rest, item);                             \
    Class* menu = createWithItems(item, rest);        \
    va_end(rest);                                     \
    return menu;                                      \
  }
