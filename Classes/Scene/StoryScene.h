// The story mode's battle: one stage of a chapter with a dialog before and,
// after a win, a dialog after it; the items chosen for the battle take effect
// when it starts. A win's closing dialog updates the stored progress before
// the result screen; a loss opens the result screen at once.
//
// Lifetimes: as the battle screen; leaving releases the battle's actors.
#pragma once

#include "GameScene.h"

class CStoryScene : public CGameScene {
 public:
  BORRELS_SCREEN_FACTORIES(CStoryScene)

  // Item effects applied at the start of a story battle.
  enum {
    ITEM_EFFECT_NPC_SLOWER = 1,  // the NPC's skills wait 30 seconds longer
    ITEM_EFFECT_MAGIC_BOX = 2,   // a magic box on the first board
  };
  static constexpr float kSlowerSeconds = 30.0f;

  bool initBattle() override;
  bool onInitDialog() override;
  void OnRecvGameEnd(bool playerWon) override;
  void OnRecvGameDialog(int dialogEvent) override;
  void OnRecvGameStart() override;
  void onExit() override;
};
