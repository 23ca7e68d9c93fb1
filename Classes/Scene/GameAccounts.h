// The two result screens that close a battle. CGameAccounts follows every
// story battle: won, lost or the whole story finished, the stage's stars and
// coins, and the stage's reward (a new skill or a new piece of equipment),
// all granted at set-up in one atomic write of the record, before any button
// can be pressed; then next stage, retry or back. CChallengeAccount follows a
// challenge battle and grants the coins collected during it.
//
// Lifetimes: nodes are borrowed from the screen's loaded graph.
#pragma once

#include "MyLayerBase.h"
#include "ScreenKit.h"

namespace engine {
class Label;
class MenuItem;
class Node;
class Sprite;
}  // namespace engine

enum ENUM_GAME_ACCOUNT_STATE {
  GAME_ACCOUNT_WIN = 0,
  GAME_ACCOUNT_LOSE = 1,
  GAME_ACCOUNT_PASS = 2,  // won the last stage of the story
};

class CGameAccounts : public CMyLayerBase {
 public:
  BORRELS_SCREEN_FACTORIES(CGameAccounts)
  static const SGraphContract& GraphContract();

  bool init();
  void keyBackClicked() override {}  // the player leaves by a button

  // Fills the screen for a state and grants the reward of a won state.
  void setAccountInfo(ENUM_GAME_ACCOUNT_STATE state, int coin, int stars);
  // Grants and shows a piece of equipment; false when it is not in the table.
  bool RewardEquipment(int equipID);
  // Back (1005), next stage (1006), retry (1007), by the sender's tag.
  void menuClickHandle(engine::Ref* sender);

  ENUM_GAME_ACCOUNT_STATE state() const { return m_eState; }

 private:
  void rewardSkill(int skillID);
  void setRewardText(const char* name, const char* desc);

  engine::Label* m_pCoinLabel = nullptr;  // borrowed from the graph
  engine::Sprite* m_pStar[3] = {nullptr, nullptr, nullptr};
  engine::MenuItem* m_pBack = nullptr;
  engine::MenuItem* m_pNext = nullptr;
  engine::MenuItem* m_pRetry = nullptr;
  engine::Node* m_pEffectParent = nullptr;
  engine::Node* m_pRewardParent = nullptr;
  engine::Label* m_pRewardName = nullptr;
  engine::Label* m_pRewardDesc = nullptr;
  engine::Sprite* m_pNewEquipCaption = nullptr;
  ENUM_GAME_ACCOUNT_STATE m_eState = GAME_ACCOUNT_LOSE;
};

class CChallengeAccount : public CMyLayerBase {
 public:
  BORRELS_SCREEN_FACTORIES(CChallengeAccount)
  static const SGraphContract& GraphContract();

  bool init();
  void keyBackClicked() override {}
  // Any sender: the mode screen.
  void menuClickHandle(engine::Ref* sender);

  // What was shown and granted.
  int grantedCoins() const { return m_nGranted; }

 private:
  int m_nGranted = 0;
};
