// The scripted player plays the real game from its launch, by touches only:
// a new player through the first chapter into the second, an endless run to
// its loss, a challenge to its result, items bought and chosen before
// battles, skills and equipment chosen and bought on the role-info screen.
// After each, the game is closed and launched again, and the stored record
// must hold what the screens granted and took.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AutoPlayer.h"
#include "GameTables.h"
#include "PlayerAttrib.h"
#include "PlayerEntity.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "assert_guard.h"
#include "known_faults.h"
#include "screen_fixture.h"

namespace {

using autoplay::CAutoPlayer;
using autoplay::EGoalState;
using autoplay::SBattle;
using autoplay::SGoal;
using autoplay::SItemVisit;
using autoplay::SRoleVisit;

std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

bool Has(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

class AutoplayTest : public testsupport::ScreenTest {
 protected:
  // Plays until the script ends or `maxSeconds` of game time pass; the log
  // goes to the test's output when something fails.
  void play(CAutoPlayer& player, float maxSeconds) {
    player.onLog = [this](const std::string& line) { log_ += line + "\n"; };
    player.start();
    const float dt = 1.0f / 60;
    for (float t = 0; t < maxSeconds && !player.finished(); t += dt) {
      frames(1);
      player.update(dt);
    }
    player.noteAsserts();
    SCOPED_TRACE(log_);
    // The game's known recoverable reports are allowed (known_faults.h).
    uint64_t known = 0;
    for (const std::string& a : player.asserts()) {
      if (autoplaytest::KnownGameAssert(a))
        ++known;
      else
        ADD_FAILURE() << "engine assert while playing: " << a;
    }
    if (known) testsupport::expectAsserts(known, autoplaytest::kKnownFaults);
    for (const auto& g : player.goals())
      EXPECT_EQ(EGoalState::Done, g.state) << g.goal.describe() << ": " << g.note;
    if (HasFailure()) std::printf("%s", log_.c_str());
  }
  static CPlayerEntity& record() { return *CSingleton<CPlayerEntity>::g_pSingleton; }
  static CStageService& stages() { return *CSingleton<CStageService>::g_pSingleton; }
  std::string log_;
};

TEST_F(AutoplayTest, ANewPlayerPlaysTheFirstChapterIntoTheSecond) {
  launch(/*realFirst=*/true);
  const int firstCoins = g_playerAttribute->m_nCoin;
  CAutoPlayer player({SGoal::Story(1)}, 7);
  play(player, 3600);
  const int n = stages().getStageCount(1);
  ASSERT_GT(n, 0);
  // Every stage of chapter 1 was won, in order, and the next chapter was entered.
  std::vector<int> wonStages;
  for (const SBattle& b : player.battles())
    if (b.won && b.chapter == 1) wonStages.push_back(b.stage);
  ASSERT_EQ(static_cast<size_t>(n), wonStages.size());
  for (int i = 0; i < n; ++i) EXPECT_EQ(stages().getStageID(1, i), wonStages[i]) << i;

  const int coins = g_playerAttribute->m_nCoin;
  EXPECT_GT(coins, firstCoins);
  relaunch();
  EXPECT_EQ(coins, g_playerAttribute->m_nCoin) << "the coins are in the stored record";
  EXPECT_GE(record().getChapterCount(1), 2) << "chapter 2 is open";
  for (const SBattle& b : player.battles()) {
    if (!b.won || b.chapter != 1) continue;
    EXPECT_EQ(b.shownStars, record().getStageStarNum(1, b.stage)) << "stage " << b.stage;
  }
}

}  // namespace

namespace {

TEST_F(AutoplayTest, AnEndlessRunOfSeveralBattlesToALoss) {
  launch(/*realFirst=*/true);
  CAutoPlayer player({SGoal::Endless(3)}, 11);
  play(player, 3600);
  int wins = 0, losses = 0, shownCoins = 0;
  for (const SBattle& b : player.battles()) {
    EXPECT_EQ(ITEM_MODE_ENDLESS, b.mode);
    (b.won ? wins : losses) += 1;
    if (b.shownCoins > 0) shownCoins += b.shownCoins;
  }
  // The bot wins three; idle, the player may still outlast one more.
  EXPECT_GE(wins, 3);
  EXPECT_EQ(1, losses) << "the run ends with its loss";
  ASSERT_FALSE(player.battles().empty());
  EXPECT_FALSE(player.battles().back().won);
  EXPECT_EQ("CRandomItemScene", player.screen()) << "the loss opens the prize board";
  const int coins = g_playerAttribute->m_nCoin;
  relaunch();
  EXPECT_EQ(coins, g_playerAttribute->m_nCoin) << "the run's coins are in the stored record";
}

TEST_F(AutoplayTest, AChallengeToItsResult) {
  launch(/*realFirst=*/true);
  CAutoPlayer player({SGoal::Challenge()}, 5);
  const int before = g_playerAttribute->m_nCoin;
  play(player, 600);
  ASSERT_EQ(1u, player.battles().size());
  const SBattle& b = player.battles()[0];
  EXPECT_EQ(ITEM_MODE_CHALLENGE, b.mode);
  ASSERT_TRUE(b.won) << "the bot outlasts the challenge clock";
  EXPECT_GT(b.shownCoins, 0) << "the result shows the coins granted";
  const int coins = g_playerAttribute->m_nCoin;
  EXPECT_GE(coins, before + b.shownCoins);
  relaunch();
  EXPECT_EQ(coins, g_playerAttribute->m_nCoin) << "the granted coins are in the stored record";
}

}  // namespace

namespace {

TEST_F(AutoplayTest, TheRoleInfoScreenBetweenBattlesBuysWhatTheDiamondsCoverAndWearsTheBest) {
  launch(/*realFirst=*/true);
  // The chapter's rewards give pieces to wear; a challenge follows with them on.
  CAutoPlayer player({SGoal::Story(1), SGoal::RoleInfo(), SGoal::Challenge()}, 3);
  play(player, 3600);
  ASSERT_EQ(1u, player.roleVisits().size());
  const autoplay::SRoleVisit& visit = player.roleVisits()[0];
  ASSERT_FALSE(visit.worn.empty()) << "the first chapter's rewards are worn";
  std::vector<int> worn(g_playerAttribute->m_arrEquipedEquip,
                        g_playerAttribute->m_arrEquipedEquip + 3);
  for (int e : visit.worn)
    EXPECT_NE(worn.end(), std::find(worn.begin(), worn.end(), e)) << "piece " << e;
  ASSERT_FALSE(player.battles().empty());
  EXPECT_EQ(ITEM_MODE_CHALLENGE, player.battles().back().mode) << "a battle after role info";
  // A new player's diamonds buy one piece; the dearer ones are refused.
  ASSERT_FALSE(visit.bought.empty()) << "a piece the diamonds cover is bought";
  ASSERT_FALSE(visit.refused.empty()) << "a piece the diamonds do not cover is asked for";
  int spent = 0;
  for (int e : visit.bought) spent += static_cast<int>(GetEquipCost(static_cast<uint32_t>(e)));
  EXPECT_EQ(visit.diamondsOnArrival - spent, visit.diamondsLeft) << "the screen's diamond figure";
  for (int e : visit.refused)
    EXPECT_GT(static_cast<int>(GetEquipCost(static_cast<uint32_t>(e))), visit.diamondsLeft) << e;
  relaunch();
  std::vector<int> stored(g_playerAttribute->m_arrEquipedEquip,
                          g_playerAttribute->m_arrEquipedEquip + 3);
  EXPECT_EQ(worn, stored) << "the worn pieces are in the stored record";
  EXPECT_EQ(visit.diamondsLeft, g_playerAttribute->m_nDiamond) << "the price is paid in the record";
  for (int e : visit.bought)
    EXPECT_EQ(1u, g_playerAttribute->m_mapEquip.count(e)) << "bought " << e;
  for (int e : visit.refused)
    EXPECT_EQ(0u, g_playerAttribute->m_mapEquip.count(e)) << "refused " << e;
}

TEST_F(AutoplayTest, SkillsNotTriedYetGoIntoTheNextBattle) {
  launch(/*realFirst=*/true);
  // Two chapters teach more skills than three battle slots hold.
  CAutoPlayer player(
      {SGoal::Story(1), SGoal::Story(2), SGoal::RoleInfo(true, false), SGoal::Challenge()}, 9);
  play(player, 7200);
  const std::vector<int> learned = g_playerAttribute->m_vecCanUseSkill;
  ASSERT_GT(learned.size(), 3u) << "a choice to make";
  ASSERT_EQ(1u, player.roleVisits().size());
  const std::vector<int> in = player.roleVisits()[0].skillsIn;
  ASSERT_EQ(3u, in.size()) << "every slot is filled";
  std::vector<int> tried;
  for (const SBattle& b : player.battles()) {
    if (b.mode == ITEM_MODE_CHALLENGE) break;
    tried.insert(tried.end(), b.loadout.begin(), b.loadout.end());
  }
  int untried = 0;
  for (int s : learned) {
    if (Has(tried, s)) continue;
    ++untried;
    EXPECT_TRUE(Has(in, s)) << "skill " << s << " was not tried before";
  }
  ASSERT_GT(untried, 0) << "a skill the earlier battles did not carry";
  ASSERT_FALSE(player.battles().empty());
  const SBattle& next = player.battles().back();
  ASSERT_EQ(ITEM_MODE_CHALLENGE, next.mode);
  EXPECT_EQ(Sorted(in), Sorted(next.loadout)) << "the battle after role info carries them";
  for (int s : in) {
    if (Has(tried, s)) continue;
    EXPECT_TRUE(Has(next.fired, s)) << "new skill " << s << " is fired";
  }
  relaunch();
  EXPECT_EQ(Sorted(in), Sorted(g_playerAttribute->m_vecEquipedSkill))
      << "the skills in battle are in the stored record";
}

TEST_F(AutoplayTest, ItemsBoughtAndChosenBeforeBattlesCostTheirPriceAndAreUsedUp) {
  launch(/*realFirst=*/true);
  // Two of the chapter's three items for every battle, more than the coins
  // cover; the third is read about once and put back.
  CAutoPlayer player({SGoal::Story(1).withItems(2)}, 13);
  play(player, 3600);
  const std::vector<int> storyItems = stages().getItemListByMode(ITEM_MODE_STORY);
  ASSERT_EQ(3u, storyItems.size());
  int bought = 0, refused = 0, read = 0;
  for (const SItemVisit& v : player.itemVisits()) {
    ASSERT_EQ(ITEM_MODE_STORY, v.mode);
    int spent = 0;
    for (const SItemVisit::SPick& p : v.chosen) {
      EXPECT_TRUE(Has(storyItems, p.item)) << p.item;
      // Each battle uses up what the last visit took, so none is owned here.
      EXPECT_TRUE(p.bought()) << "item " << p.item << " showed " << p.ownedShown << " owned";
      ++bought;
      spent += static_cast<int>(GetItemCost(static_cast<uint32_t>(p.item)));
    }
    for (int item : v.unaffordable) {
      ++refused;
      EXPECT_GT(static_cast<int>(GetItemCost(static_cast<uint32_t>(item))), v.coinsAtStart);
    }
    read += static_cast<int>(v.read.size());
    EXPECT_EQ(v.coinsOnArrival - spent, v.coinsAtStart)
        << "the prices of the items taken are paid, and one read about is given back";
  }
  ASSERT_GT(bought, 0);
  ASSERT_GT(refused, 0) << "the coins ran short";
  ASSERT_EQ(1, read) << "the third item is read about once";
  ASSERT_FALSE(player.itemVisits().empty());
  const int coinsAtLastStart = player.itemVisits().back().coinsAtStart;
  relaunch();
  EXPECT_EQ(coinsAtLastStart, g_playerAttribute->m_nCoin) << "the spent coins stay spent";
  for (int item : storyItems)
    EXPECT_EQ(0, g_playerAttribute->getItemCount(item))
        << "item " << item << ": taken ones used up, the one read about given back";
}

}  // namespace
