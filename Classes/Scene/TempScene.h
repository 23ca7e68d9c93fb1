// The interlude between two battles of an endless run: it picks one of the
// ten stage rows of the current endless level, shows the level for a second
// and opens the next endless battle.
#pragma once

#include "MyLayerBase.h"
#include "ScreenKit.h"

class CTempScene : public CMyLayerBase {
 public:
  BORRELS_SCREEN_FACTORIES(CTempScene)

  static const SGraphContract& Contract();  // "scene/TempScene.ccbi"

  enum { TAG_LEVEL = 1001 };
  // How long the interlude stays, in milliseconds.
  static constexpr float kStayMillis = 1000;

  bool init();
  void update(float dt) override;
  void keyBackClicked() override {}

 private:
  float m_fElapsed = 0;  // milliseconds
};
