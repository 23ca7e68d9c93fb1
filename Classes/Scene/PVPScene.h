// The player-against-player battle: a shell without behaviour. It lays out
// the battle screen but sets up no battle and shows no dialog, so the game
// never starts; no menu opens it.
#pragma once

#include "GameScene.h"

class CPVPScene : public CGameScene {
 public:
  BORRELS_SCREEN_FACTORIES(CPVPScene)

  // Entering and leaving keep only the layer's own life cycle (no projectile
  // layer, no battle identifiers, no resets).
  void onEnter() override;
  void onExit() override;
  void update(float dt) override;
  bool onInitOfNpc() override;
  void OnRecvGameEnd(bool playerWon) override;
};
