// The hub: the mode screen starts the story (through the chapter list), the
// endless run and the challenge (through the item screen), and opens the
// settings and role-info screens, which come back here (return code 1). The
// back key opens the exit screen.
#pragma once

#include "MyLayerBase.h"
#include "ScreenKit.h"

class CModeScene : public CMyLayerBase {
 public:
  BORRELS_SCREEN_FACTORIES(CModeScene)
  static const SGraphContract& GraphContract();

  bool init();
  // The three mode buttons, by the sender's tag.
  void menuClickHandle(engine::Ref* sender);
  // The bottom row (settings, role info, share), by the sender's tag.
  void touchUpAction(engine::Ref* sender);
  void keyBackClicked() override;
  // Claims every touch no button took, so nothing below the hub reacts.
  bool onTouchBegan(engine::Touch*) override { return true; }
};
