// The exit screen: the mode screen's back key opens it, and once its scene
// has faded in the application ends. Progress needs no saving here: the
// player's record is written at every change.
#pragma once

#include "MyLayerBase.h"
#include "ScreenKit.h"

class CExitGameScene : public CMyLayerBase {
 public:
  BORRELS_SCREEN_FACTORIES(CExitGameScene)

  static constexpr int TAG_FAREWELL = 1001;

  bool init();
  void onEnterTransitionDidFinish() override;
};
