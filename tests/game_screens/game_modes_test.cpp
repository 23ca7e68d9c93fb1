// The game modes on the shipped data: the challenge's process value, combos,
// buff levels, decay, clock and coin multiple; the endless win's drop roll,
// prize card, run coins and the player carried into the next battle; the
// story items applied at the start; the player-against-player shell that
// never starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Battle.h"
#include "ChallengeScene.h"
#include "Character.h"
#include "EndlessScene.h"
#include "GameAccounts.h"
#include "GlobalConfig.h"
#include "JewelBot.h"
#include "JewelPanel.h"
#include "ModeValues.h"
#include "Notify.h"
#include "Npc.h"
#include "PVPScene.h"
#include "Player.h"
#include "PlayerAttrib.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "StoryScene.h"
#include "engine/label.h"
#include "engine/progress_timer.h"
#include "engine/settings_store.h"
#include "screen_fixture.h"

namespace {

using engine::Vec2;

class GameModesTest : public testsupport::ScreenTest {
 protected:
  void TearDown() override {
    _gold_mos = kInitialGoldMos;
    jiv_cs = kBaseDropChance;
    jiv_ten = jiv_tunt = 0;
    worinima = 0;
    ScreenTest::TearDown();
  }
  void launchGame() {
    launch();
    engine::SettingsStore::instance().setBool(CGameScene::kFightGuideKey, true);
  }
  static CStageService& stages() { return *CSingleton<CStageService>::g_pSingleton; }
  static CBattle* battle() { return CSingleton<CBattle>::g_pSingleton; }

  template <class T>
  T* openMode(ENUM_ITEM_MODE_TYPE mode) {
    stages().setGameMode(mode);
    if (mode == ITEM_MODE_STORY) {
      stages().m_nChapterID = stages().getFirstChapterID();
      stages().m_nStageID = stages().getFirstStageID(stages().m_nChapterID);
      stages().m_nDifficulty = 1;
      stages().m_nStageInfoID = stages().m_nStageID;
    } else if (mode == ITEM_MODE_ENDLESS) {
      stages().m_nStageInfoID = stages().m_nEndlessBaseID;
    }
    return show(CreateBattleScene(mode)) ? current<T>() : nullptr;
  }
  // Taps the opening dialog away and lets the first jewels land.
  bool start(CGameScene* screen) {
    for (int i = 0; i < 20 && screen->getChildByTag(CGameScene::kDialogTag); ++i)
      tapAt(Vec2(320, 480));
    if (screen->getChildByTag(CGameScene::kDialogTag) || !screen->jewelPanel()) return false;
    runFor(3.0f);
    return true;
  }
  // The move-finding bot drags jewels until the battle ends; 1 won, 0 lost, -1 not ended.
  int playUntilEnd(CGameScene* screen, float maxSeconds) {
    int result = -1;
    GameEvents::ObserveGameEnd(this, [&](bool won) { result = won ? 1 : 0; });
    for (float played = 0; result < 0 && played < maxSeconds; played += 0.6f) {
      SJewelMove move;
      if (screen->jewelPanel() && CJewelBot::FindMove(*screen->jewelPanel(), move))
        CJewelBot(screen->jewelPanel()).PlayMove(host(), move);
      runUntil([&] { return result >= 0; }, 0.5f);
    }
    GameEvents::RemoveAllObservers(this);
    return result;
  }
  static void report(int n, bool swap) {
    SJewelErasedInfo info;
    info.m_eType = JEWEL_TYPE_RED;
    for (int i = 0; i < n; ++i) info.m_vecPoints.push_back(Vec2(100.0f + 80 * i, 200));
    info.m_bSwap = swap;
    GameEvents::PostJewelErased(info);
  }
};

// ---------------------------------------------------------------- challenge

TEST_F(GameModesTest, ChallengeProcessValueCombosAndBuffLevels) {
  launchGame();
  CSingleton<CGlobalConfig>::g_pSingleton->SetIncreaseValueErased4Jewel(2);
  CChallengeScene* screen = openMode<CChallengeScene>(ITEM_MODE_CHALLENGE);
  ASSERT_NE(nullptr, screen);
  ASSERT_TRUE(start(screen));
  EXPECT_EQ(-1, stages().m_nChapterID);
  EXPECT_EQ(900, stages().m_nStageInfoID);

  // 39, then a line of four from a swap on a board at rest: + 2 + 4, no combo.
  screen->setProcessValue(39);
  screen->jewelPanel()->m_bStaticAtSwap = true;
  report(4, true);
  EXPECT_EQ(45, screen->processValue());
  EXPECT_EQ(3, screen->buffLevel());
  EXPECT_EQ(3, g_playerAttribute->m_nCoinMultiple);
  EXPECT_EQ(CSingleton<CGlobalConfig>::g_pSingleton->GetChallengeBuffDurationLevel3(),
            screen->buffTimer());
  EXPECT_EQ("3", nodeAs<engine::Label>(1081)->getString());
  // Two cascades after it: 3 + 1, then 3 + 2.
  report(3, false);
  EXPECT_EQ(49, screen->processValue());
  report(3, false);
  EXPECT_EQ(54, screen->processValue());
  // Six points (an L of three and four) add no points but count for the combo.
  report(6, false);
  EXPECT_EQ(57, screen->processValue());
  EXPECT_EQ(3, screen->combo());
  // The bar shows the value within its level.
  ASSERT_NE(nullptr, screen->buffBar());
  EXPECT_FLOAT_EQ(17 / 20.0f * 100, screen->buffBar()->getPercentage());
  ASSERT_NE(nullptr, screen->runner());
  EXPECT_FLOAT_EQ(32 * 17 - 320, screen->runner()->getPositionX());

  // Coins gained are multiplied by the level and counted for the challenge.
  const int coins = g_playerAttribute->m_nCoin,
            challengeCoins = g_playerAttribute->m_nChallengeCoin;
  SNotifyModifyCoin(kInvalidCRID, 5).SendNofity();
  EXPECT_EQ(coins + 15, g_playerAttribute->m_nCoin);
  EXPECT_EQ(challengeCoins + 15, g_playerAttribute->m_nChallengeCoin);
}

TEST_F(GameModesTest, ChallengeLevelsRunOutAndTheValueDecaysToItsLevel) {
  launchGame();
  CChallengeScene* screen = openMode<CChallengeScene>(ITEM_MODE_CHALLENGE);
  ASSERT_NE(nullptr, screen);
  ASSERT_TRUE(start(screen));

  // Level 2 with its timer at 0: the next whole second drops to level 1 and clears the value.
  screen->setProcessValue(25);
  screen->UpdateBuffLevel();
  ASSERT_EQ(2, screen->buffLevel());
  screen->setBuffTimer(0);
  runFor(1.05f);
  EXPECT_EQ(1, screen->buffLevel());
  EXPECT_EQ(0, screen->processValue());
  EXPECT_EQ(1, g_playerAttribute->m_nCoinMultiple);

  // The decay stops at a multiple of 20.
  screen->setProcessValue(43);
  screen->UpdateBuffLevel();
  ASSERT_EQ(3, screen->buffLevel());
  screen->setBuffTimer(1000);
  runFor(20.0f);
  EXPECT_EQ(40, screen->processValue());
  EXPECT_EQ(3, screen->buffLevel());
}

TEST_F(GameModesTest, RunningOutTheChallengeClockIsAWin) {
  launchGame();
  CChallengeScene* screen = openMode<CChallengeScene>(ITEM_MODE_CHALLENGE);
  ASSERT_NE(nullptr, screen);
  ASSERT_TRUE(start(screen));
  int ends = 0;
  bool won = false;
  GameEvents::ObserveGameEnd(this, [&](bool w) {
    ++ends;
    won = w;
  });
  screen->setRemainTime(1.5f);
  EXPECT_TRUE(runUntil([&] { return ends > 0; }, 2.0f));
  frames(10);
  GameEvents::RemoveAllObservers(this);
  EXPECT_EQ(1, ends);
  EXPECT_TRUE(won);
  // The monster never struck.
  EXPECT_FLOAT_EQ(battle()->getPlayer()->m_fMaxHP, battle()->getPlayer()->m_fHP);
}

TEST_F(GameModesTest, ABotPlayedChallengeEarnsMultipliedCoinsThatAreStored) {
  launchGame();
  CChallengeScene* screen = openMode<CChallengeScene>(ITEM_MODE_CHALLENGE);
  ASSERT_NE(nullptr, screen);
  ASSERT_TRUE(start(screen));
  const int coins = g_playerAttribute->m_nCoin;
  g_playerAttribute->m_nChallengeCoin = 0;
  screen->setRemainTime(25);
  EXPECT_EQ(1, playUntilEnd(screen, 40));
  // The result screen takes the challenge's total over and grants it.
  CChallengeAccount* account = waitFor<CChallengeAccount>();
  ASSERT_NE(nullptr, account);
  EXPECT_GT(account->grantedCoins(), 0);
  EXPECT_EQ(0, g_playerAttribute->m_nChallengeCoin);
  EXPECT_GE(g_playerAttribute->m_nCoin, coins + account->grantedCoins());
  const int earned = g_playerAttribute->m_nCoin;
  ASSERT_TRUE(show(engine::Scene::create()));
  settle();
  EXPECT_EQ(nullptr, battle()->m_pPlayer);
  relaunch();
  EXPECT_EQ(earned, g_playerAttribute->m_nCoin) << "the coins are in the stored record";
}

// ---------------------------------------------------------------- endless

TEST_F(GameModesTest, ABotPlayedEndlessBattleDropsThePrizeAndStoresItsCoins) {
  launchGame();
  _gold_mos = 2;
  jiv_cs = 100;  // the prize is always kept
  CEndlessScene* screen = openMode<CEndlessScene>(ITEM_MODE_ENDLESS);
  ASSERT_NE(nullptr, screen);
  ASSERT_TRUE(start(screen));
  g_playerAttribute->m_mmapDropItem.clear();
  EXPECT_EQ(1, playUntilEnd(screen, 600));
  EXPECT_EQ(1u, g_playerAttribute->m_mmapDropItem.size());
  EXPECT_EQ(1, worinima);
  EXPECT_TRUE(runUntil([&] { return stages().m_nEndlessBaseID == 1201; }, 5.0f));
  const int coins = g_playerAttribute->m_nCoin;
  settle();
  relaunch();
  EXPECT_EQ(coins, g_playerAttribute->m_nCoin) << "the battle's coins are in the stored record";
}

TEST_F(GameModesTest, EndlessWinsRollForThePrizeAndCarryThePlayerOn) {
  launchGame();
  _gold_mos = 2;
  struct Case {
    int cs, ten, tunt;
  } cases[] = {{10, 0, 0}, {0, 0, 0}, {60, 20, 20}};
  CPlayer* first = nullptr;
  int won = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cs) + "+" + std::to_string(c.ten) + "+" + std::to_string(c.tunt));
    jiv_cs = c.cs;
    jiv_ten = c.ten;
    jiv_tunt = c.tunt;
    const int baseID = stages().m_nEndlessBaseID;
    CEndlessScene* screen = openMode<CEndlessScene>(ITEM_MODE_ENDLESS);
    ASSERT_NE(nullptr, screen);
    ASSERT_TRUE(start(screen));
    if (!first) first = battle()->m_pPlayer;
    EXPECT_EQ(first, battle()->m_pPlayer) << "the same player all through the run";
    EXPECT_EQ(std::to_string(worinima), nodeAs<engine::Label>(1085)->getString());
    battle()->getPlayer()->m_fHP = 1000 - 100 * won;  // what it has left carries over
    const size_t drops = g_playerAttribute->m_mmapDropItem.size();
    const int runCoins = g_playerAttribute->m_nEndlessCoin;
    battle()->getNpc()->m_fHP = 0;
    frames(1);
    ++won;
    EXPECT_EQ(won, worinima);
    const bool kept = screen->dropRoll() < c.cs + c.ten + c.tunt;
    EXPECT_EQ(drops + (kept ? 1 : 0), g_playerAttribute->m_mmapDropItem.size())
        << "roll " << screen->dropRoll();
    EXPECT_EQ(runCoins + stages().getStageCoin(stages().m_nStageInfoID),
              g_playerAttribute->m_nEndlessCoin);
    ASSERT_NE(nullptr, screen->cardNode()) << "the card shows the prize either way";
    // The card, then the box, then the interlude with the next level.
    EXPECT_TRUE(runUntil([&] { return stages().m_nEndlessBaseID == baseID + 100; }, 5.0f));
    settle();
    EXPECT_EQ(nullptr, current<CEndlessScene>());
    ASSERT_NE(nullptr, battle()->m_pPlayer);
    EXPECT_FLOAT_EQ(1000 - 100 * (won - 1), battle()->m_pPlayer->m_fHP);
    EXPECT_EQ(nullptr, battle()->m_pNpc);
  }
  // A loss ends the run: the player goes and the run starts again at its first level.
  CEndlessScene* screen = openMode<CEndlessScene>(ITEM_MODE_ENDLESS);
  ASSERT_NE(nullptr, screen);
  ASSERT_TRUE(start(screen));
  battle()->getPlayer()->m_fHP = 0;
  frames(1);
  EXPECT_EQ(won, worinima);
  ASSERT_TRUE(show(engine::Scene::create()));
  settle();
  EXPECT_EQ(CStageService::kFirstEndlessBaseID, stages().m_nEndlessBaseID);
  EXPECT_EQ(nullptr, battle()->m_pPlayer);
}

// ---------------------------------------------------------------- story items, PVP

TEST_F(GameModesTest, StoryItemsSlowTheMonsterAndPutAMagicBoxOnTheFirstBoard) {
  launchGame();
  g_playerAttribute->m_vecUsedItem = {101, 102, 103};  // effects 1, 2 and a revive
  CStoryScene* screen = openMode<CStoryScene>(ITEM_MODE_STORY);
  ASSERT_NE(nullptr, screen);
  CNpc* npc = battle()->m_pNpc;
  ASSERT_NE(nullptr, npc);
  ASSERT_TRUE(npc->m_pNormalSkill);
  const float cd = npc->m_pNormalSkill->m_fCoolDownTime;
  for (int i = 0; i < 20 && screen->getChildByTag(CGameScene::kDialogTag); ++i)
    tapAt(Vec2(320, 480));
  ASSERT_NE(nullptr, screen->jewelPanel());
  EXPECT_NEAR(cd + CStoryScene::kSlowerSeconds, npc->m_pNormalSkill->m_fCurCoolDown, 0.1f);
  EXPECT_EQ(std::vector<int>{103}, g_playerAttribute->m_vecUsedItem);
  int boxes = 0;
  for (const auto& j : screen->jewelPanel()->m_pJewels)
    boxes += j && j->m_eType == JEWEL_TYPE_MAGIC_BOX;
  EXPECT_EQ(1, boxes);
  EXPECT_EQ(-1, gMagicRandomPos);
}

TEST_F(GameModesTest, ThePlayerAgainstPlayerShellNeverStarts) {
  launchGame();
  CPVPScene* screen = openMode<CPVPScene>(ITEM_MODE_PVP);
  ASSERT_NE(nullptr, screen);
  runFor(5.0f);
  EXPECT_EQ(nullptr, screen->getChildByTag(CGameScene::kDialogTag));
  EXPECT_EQ(nullptr, screen->jewelPanel());
  EXPECT_NE(CBattle::BATTLE_RUNNING, battle()->getGameState());
  ASSERT_TRUE(show(engine::Scene::create()));
  settle();
}

}  // namespace
