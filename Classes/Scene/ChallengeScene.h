// The challenge mode's battle: a time limit against a monster that does not
// strike back. Every erasure adds to a process value; each 20 of it is a buff
// level (1 to 5) that multiplies the coins gained and lasts its own number of
// seconds; the value decays by one every few seconds but never below a level
// boundary. Running out the clock is the win, and the result screen follows.
//
// Lifetimes: as the battle screen; the process bar and its runner are graphs
// under node 130 of the battle graph (borrowed). Leaving releases the battle.
#pragma once

#include "GameScene.h"

class CChallengeScene : public CGameScene {
 public:
  BORRELS_SCREEN_FACTORIES(CChallengeScene)

  static constexpr const char* kBuffBarGraph = "effect/BuffBar.ccbi";
  static constexpr const char* kRunnerGraph = "effect/Effect_startrun.ccbi";
  static constexpr int kValuePerLevel = 20;
  static constexpr int kMaxLevel = 5;
  // The clock turns urgent in its last seconds.
  static constexpr int kUrgentSeconds = 10;

  CChallengeScene();

  bool init() override;
  void update(float dt) override;
  bool initBattle() override;
  bool onInitDialog() override;
  void OnRecvJewelErased(const SJewelErasedInfo& info) override;
  void OnRecvGameEnd(bool playerWon) override;
  void OnRecvGameDialog(int dialogEvent) override;
  void onExit() override;

  void InitBasicData();
  void InitChallengeBuffBar();
  void UpdateChallengeBuffBar();
  void UpdateBuffLevel();
  void SetBuffTimer();
  void UpdateBuffTimer();
  void ReduceProcessValue();
  void ErasedCaculate(const SJewelErasedInfo& info);

  // For tests and the HUD.
  int processValue() const { return m_nProcessValue; }
  void setProcessValue(int v) { m_nProcessValue = v; }
  int buffLevel() const { return m_nBuffLevel; }
  int buffTimer() const { return m_nBuffTimer; }
  void setBuffTimer(int seconds) { m_nBuffTimer = seconds; }
  int combo() const { return m_nCombo; }
  float remainTime() const { return m_fRemainTime; }
  void setRemainTime(float seconds) { m_fRemainTime = seconds; }
  engine::ProgressTimer* buffBar() const { return m_pBuffBar; }
  engine::Node* runner() const { return m_pRunner; }

 private:
  int32_t m_nBuffDurationLevel2 = 0;
  int32_t m_nBuffDurationLevel3 = 0;
  int32_t m_nBuffDurationLevel4 = 0;
  int32_t m_nBuffDurationLevel5 = 0;
  int32_t m_nProcessValueReduceTime = 0;
  int32_t m_nIncreaseValueErased4Jewel = 0;
  int32_t m_nIncreaseValueErased5Jewel = 0;
  float m_fRemainTime = 0;
  int32_t m_nBuffTimer = 0;
  int32_t m_nCombo = 0;
  int32_t m_nBuffLevel = 1;
  int32_t m_nProcessValue = 0;
  int32_t m_nRemainSeconds = 0;
  bool m_bNoSwapYet = true;
  int32_t m_nReduceCounter = 1;
  engine::ProgressTimer* m_pBuffBar = nullptr;  // borrowed: child of node 130
  engine::Node* m_pBuffBarNode = nullptr;       // borrowed: child of node 130
  engine::Node* m_pRunner = nullptr;            // borrowed: child of node 130
  bool m_bUrgent = false;
};
