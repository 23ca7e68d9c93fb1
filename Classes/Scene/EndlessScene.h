// The endless mode's battle: one stage of the run. A win may drop a prize
// (the roll against the base chance plus the items' bonus), adds the stage's
// coins to the run, shows the prize card and the opening box, raises the
// stage-info base by 100 and goes through the interlude to the next battle
// with the same player; a loss opens the prize board, which ends the run.
//
// Lifetimes: as the battle screen. Leaving after a win keeps the player (its
// hit points and skills carry over); leaving otherwise releases the battle
// and puts the run back at its first level.
#pragma once

#include "GameScene.h"

class CEndlessScene : public CGameScene {
 public:
  BORRELS_SCREEN_FACTORIES(CEndlessScene)

  static constexpr const char* kCardGraph = "effect/Effect_Card.ccbi";
  static constexpr const char* kBoxOpenGraph = "effect/Effect_Box_Open.ccbi";
  static constexpr int kBaseIDStep = 100;
  static constexpr int kRowsPerLevel = 10;

  bool init() override;
  bool initBattle() override;
  bool onInitDialog() override;
  void OnRecvGameEnd(bool playerWon) override;
  void OnRecvGameDialog(int dialogEvent) override;
  void onExit() override;

  // The drop-box icon and the run's battles won.
  void updateItemCount();
  void playItemAnimation(int prizeID, int count);
  void dropAnimaCallback();
  void itemAnimaCallback();

  int dropRoll() const { return m_nDropRoll; }
  engine::Node* cardNode() const { return m_pCardNode; }
  engine::Node* boxOpenNode() const { return m_pBoxOpenNode; }

 private:
  int32_t m_nDropRoll = 0;
  engine::Node* m_pCardNode = nullptr;     // borrowed: the screen's child while shown
  engine::Node* m_pBoxOpenNode = nullptr;  // borrowed: node 115's child while shown
};
