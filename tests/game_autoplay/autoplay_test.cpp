// The scripted player plays the real game from its launch, by touches only:
// a new player through the first chapter into the second, an endless run to
// its loss, a challenge to its result. After each, the game is closed and
// launched again, and the stored record must hold what the screens granted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AutoPlayer.h"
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

TEST_F(AutoplayTest, TheRoleInfoScreenBetweenBattlesWearsTheBestPieces) {
  launch(/*realFirst=*/true);
  // The chapter's rewards give pieces to wear; a challenge follows with them on.
  CAutoPlayer player({SGoal::Story(1), SGoal::RoleInfo(), SGoal::Challenge()}, 3);
  play(player, 3600);
  ASSERT_FALSE(player.equipped().empty()) << "the first chapter's rewards are worn";
  std::vector<int> worn(g_playerAttribute->m_arrEquipedEquip,
                        g_playerAttribute->m_arrEquipedEquip + 3);
  for (int e : player.equipped())
    EXPECT_NE(worn.end(), std::find(worn.begin(), worn.end(), e)) << "piece " << e;
  ASSERT_FALSE(player.battles().empty());
  EXPECT_EQ(ITEM_MODE_CHALLENGE, player.battles().back().mode) << "a battle after role info";
  relaunch();
  std::vector<int> stored(g_playerAttribute->m_arrEquipedEquip,
                          g_playerAttribute->m_arrEquipedEquip + 3);
  EXPECT_EQ(worn, stored) << "the worn pieces are in the stored record";
}

}  // namespace
