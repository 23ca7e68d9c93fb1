// The message box a screen puts on top of itself to tell or ask something:
// one page of "scene/MessageBox.ccbi" (not enough coins or diamonds, a
// purchase to confirm, a free text) with two buttons. A button posts its
// answer, 0 for the first (tag 1001) and 1 for the second (tag 1002),
// through GameEvents::PostMessageBoxAnswer, then the box removes itself.
// The owner observes the answer before showing the box.
//
// The box's buttons take touches before the screen's menus (priority
// -384); touches elsewhere still reach the screen underneath.
//
// Lifetimes: added as a child of the owner's layer, which holds it; page and
// button pointers are borrowed from its graph.
#pragma once

#include "MyLayerBase.h"
#include "ScreenKit.h"

enum ENUM_MESSAGE_BOX_ID : int {
  MESSAGE_BOX_TEXT = 0,              // page 100, the text argument shown
  MESSAGE_BOX_NO_DIAMOND = 1,        // page 101
  MESSAGE_BOX_CONFIRM_PURCHASE = 2,  // page 103, the price as the text argument
  MESSAGE_BOX_NOTICE = 3,            // page 102
  MESSAGE_BOX_NO_COIN = 4,           // page 104
};

class CGameMessageBox : public CMyLayerBase {
 public:
  BORRELS_SCREEN_FACTORIES(CGameMessageBox)

  static const SGraphContract& Contract();  // "scene/MessageBox.ccbi"

  enum {
    TAG_MENU = 1000,
    TAG_FIRST_BUTTON = 1001,
    TAG_SECOND_BUTTON = 1002,
    TAG_PAGE_TEXT = 1003,  // inside each page
    TAG_FIRST_PAGE = 100,  // pages 100 to 104
  };
  static constexpr int kMenuTouchPriority = -384;

  // The page layer an ID shows; -1 for an ID outside 0 to 4.
  static int PageTagForID(int id);

  bool init();
  void keyBackClicked() override {}

  // Shows the page of `id` (IDs 0 and 2 also write `text` into its label);
  // any other ID does nothing.
  void setTxtInfo(ENUM_MESSAGE_BOX_ID id, const char* text);
  // Posts the answer of the pressed button and closes the box.
  void menuClickHandle(engine::Ref* sender);

 private:
  engine::Node* m_pPages[5] = {};
};
