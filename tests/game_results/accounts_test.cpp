// The result screens on the shipped tables: what a won, lost or finished
// story stage grants and shows, where each button leads, and the challenge's
// coins; with pictures of each state.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Battle.h"
#include "GameAccounts.h"
#include "GameTables.h"
#include "ItemSelectScene.h"
#include "ModeScene.h"
#include "ModeValues.h"
#include "PlayerAttrib.h"
#include "PlayerEntity.h"
#include "StageScene.h"
#include "StageService.h"
#include "engine/label.h"
#include "engine/menu.h"
#include "engine/settings_store.h"
#include "engine/sprite.h"
#include "screen_pictures.h"

namespace {

// Shipped stages: 110 gives equipment 4, 120 skill 3, 140 is the first
// chapter's last stage.
constexpr int kEquipStage = 110, kEquipReward = 4;
constexpr int kSkillStage = 120, kSkillReward = 3;
constexpr int kChapterEnd = 140;

// The story's last stage: the last stage of the last chapter.
int StoryEnd() {
  // Chapters count from 1, so the number of chapters is also the last one's id; stages within a
  // chapter are indexed from 0, hence the count less one.
  CStageService* s = CSingleton<CStageService>::g_pSingleton;
  const int last = s->getChapterCountByMode(ITEM_MODE_STORY);
  return s->getStageID(last, s->getStageCount(last) - 1);
}

class AccountsTest : public testsupport::ScreenPictureTest {
 protected:
  // The accessors below dereference global pointers without a check, so they are for use after
  // this has run, not in a constructor or a member initialiser.
  void SetUp() override {
    ScreenPictureTest::SetUp();
    launch();
    engine::SettingsStore::instance().setBool("itemGuide", true);
  }
  CStageService& stages() { return *CSingleton<CStageService>::g_pSingleton; }
  CPlayerEntity& entity() { return *CSingleton<CPlayerEntity>::g_pSingleton; }
  CPlayerAttrib& player() { return *g_playerAttribute; }
  // The account of a story battle just played on `stage` at `difficulty`.
  CGameAccounts* account(int stage, int difficulty, bool won) {
    // The mode, stage ids and win flag are all set before the screen is shown, because the screen
    // grants and chooses its state from them while it opens. Chapter and table row are derived
    // from the stage id: 110 at difficulty 2 gives chapter 110 / 100 = 1 and row 110 + 2 - 1 =
    // 111. Calling this twice plays the stage twice as far as coins go.
    stages().setGameMode(ITEM_MODE_STORY);
    stages().m_nChapterID = stage / 100;
    stages().m_nStageID = stage;
    stages().m_nDifficulty = difficulty;
    stages().m_nStageInfoID = stage + difficulty - 1;
    CSingleton<CBattle>::g_pSingleton->m_bWin = won;
    return showScreen<CGameAccounts>();
  }
  std::string text(int tag) { return nodeAs<engine::Label>(tag)->getString(); }
  bool shown(int tag) { return node(tag)->isVisible(); }
  // The default of -1 tells a value that was not stored from a stored balance of 0.
  int storedCoins() { return engine::SettingsStore::instance().getInt("playerCoin", -1); }
  // Takes the stage info id, which includes the difficulty, not the stage id: stage 110 at
  // difficulty 2 is asked for as 111.
  int coinsOf(int stageInfo) { return stages().getStageCoin(stageInfo); }
  // Gold star pixels round star i (0..2) of the result screen.
  int goldAtStar(int i) {
    // The arrays hold the star centres, the middle one 22 points higher than its neighbours. The
    // box reaches 20 points each way, so star 1 is searched from (300, 652) to (340, 692). An
    // index outside 0..2 reads past the arrays.
    const float xs[] = {210, 320, 430}, ys[] = {650, 672, 650};
    return countNear(engine::Rect(xs[i] - 20, ys[i] - 20, 40, 40),
                     engine::Color4B(255, 201, 60, 255), 40);
  }
};

TEST_F(AccountsTest, WonStageGrantsItsCoinsAndNewEquipmentAndAReplayGrantsOnlyItsCoins) {
  // The piece must be absent beforehand, or the win would count as a replay and the new-equipment
  // caption would stay hidden.
  player().m_mapEquip.erase(kEquipReward);
  const int before = player().m_nCoin;
  const int coins = coinsOf(kEquipStage);
  // With a reward of 0 the balance checks below would pass even if nothing had been granted.
  ASSERT_GT(coins, 0);
  CGameAccounts* screen = account(kEquipStage, 1, true);
  ASSERT_NE(nullptr, screen);
  settle();
  EXPECT_EQ(GAME_ACCOUNT_WIN, screen->state());
  // The balance in memory and the stored one must both have moved, so a grant that is not saved
  // fails on the next line.
  EXPECT_EQ(before + coins, player().m_nCoin);
  EXPECT_EQ(player().m_nCoin, storedCoins());
  EXPECT_EQ(std::to_string(coins), text(1001));
  EXPECT_EQ(1u, player().m_mapEquip.count(kEquipReward));
  EXPECT_EQ(std::string(GetEquipName(kEquipReward)), text(1008));
  EXPECT_EQ(std::string(GetEquipInstruction(kEquipReward)), text(1009));
  EXPECT_TRUE(shown(1010)) << "the new-equipment caption";
  EXPECT_FALSE(node(101)->getChildren().empty()) << "the equipment's picture";
  EXPECT_TRUE(shown(1006));
  EXPECT_FALSE(shown(1007));
  snap("won with new equipment");
  EXPECT_GT(variety(engine::Rect(110, 330, 80, 80)), 6) << "the equipment icon is drawn";
  EXPECT_GT(variety(engine::Rect(200, 245, 240, 40)), 4) << "the caption is drawn";
  // The retry button of a lost stage is drawn in this same rectangle, so the colour, not the
  // place, tells which of the two is on show.
  EXPECT_GT(countNear(engine::Rect(360, 160, 180, 50), engine::Color4B(82, 201, 74, 255), 50), 500)
      << "the green next-stage button";

  // The same stage won again (after a retry or as a replay): its coins again,
  // the piece not given twice and not called new.
  const size_t pieces = player().m_mapEquip.size();
  // The saved count is compared as well as the map, so that a second grant that reached only the
  // store is noticed.
  const int stored = engine::SettingsStore::instance().getInt("equipCount", -1);
  account(kEquipStage, 1, true);
  // Counted from the balance before the first win, so both grants must be there: with a reward of
  // 50 the total is up by 100.
  EXPECT_EQ(before + 2 * coins, player().m_nCoin);
  EXPECT_EQ(pieces, player().m_mapEquip.size());
  EXPECT_EQ(stored, engine::SettingsStore::instance().getInt("equipCount", -1));
  EXPECT_FALSE(shown(1010));
  EXPECT_EQ(std::string(GetEquipName(kEquipReward)), text(1008))
      << "still shows what the stage gives";
}

TEST_F(AccountsTest, WonSkillStageTeachesTheSkillOnce) {
  // A reference, not a copy: the counts below must see what the screen adds to the player's own
  // list.
  auto& skills = player().m_vecCanUseSkill;
  skills.erase(std::remove(skills.begin(), skills.end(), kSkillReward), skills.end());
  // The first round teaches the skill and the second finds it already known. A list that took it
  // again would count 2 in round 1.
  for (int round = 0; round < 2; ++round) {
    ASSERT_NE(nullptr, account(kSkillStage, 2, true));
    EXPECT_EQ(1, std::count(skills.begin(), skills.end(), kSkillReward)) << "round " << round;
    EXPECT_EQ(std::string(GetSkillName(kSkillReward)), text(1008));
    EXPECT_EQ(std::string(GetSkillDescribe(kSkillReward)), text(1009));
    // The caption belongs to new equipment, so it stays hidden even in round 0, when the skill is
    // new.
    EXPECT_FALSE(shown(1010));
    EXPECT_FALSE(node(101)->getChildren().empty()) << "the skill's icon graph";
  }
  settle();
  snap("won with a skill");
  EXPECT_GT(variety(engine::Rect(110, 330, 80, 80)), 6) << "the skill icon is drawn";
}

TEST_F(AccountsTest, LostStageGrantsOnlyItsCoinsAndRetryReplaysTheSameStageAndDifficulty) {
  // Were the piece already owned, a wrong grant on a loss would leave the map's size unchanged and
  // go unseen.
  player().m_mapEquip.erase(kEquipReward);
  const int before = player().m_nCoin;
  const size_t pieces = player().m_mapEquip.size();
  CGameAccounts* screen = account(kEquipStage, 2, false);
  ASSERT_NE(nullptr, screen);
  EXPECT_EQ(GAME_ACCOUNT_LOSE, screen->state());
  // Difficulty 2 of stage 110 is row 111, so the coins expected are that row's and not those of
  // difficulty 1.
  EXPECT_EQ(before + coinsOf(kEquipStage + 1), player().m_nCoin);
  EXPECT_EQ(player().m_nCoin, storedCoins());
  EXPECT_EQ(pieces, player().m_mapEquip.size());
  EXPECT_EQ("Nothing", text(1008));
  EXPECT_EQ("No Describe!", text(1009));
  EXPECT_FALSE(shown(1006));
  EXPECT_TRUE(shown(1007));
  EXPECT_FALSE(shown(1010));
  settle();
  snap("lost");
  EXPECT_GT(countNear(engine::Rect(360, 160, 180, 50), engine::Color4B(63, 156, 255, 255), 50), 500)
      << "the blue retry button";

  // The back key stays.
  pressBack();
  settle();
  // Compares the object itself, not just its type: a screen built anew would also be a
  // CGameAccounts but would have granted the coins again.
  EXPECT_EQ(screen, current<CGameAccounts>());

  ASSERT_TRUE(tap(1007));
  settle();
  ASSERT_NE(nullptr, current<CItemSelectScene>());
  // The three ids must still agree after the retry: stage 110, difficulty 2 and row 111. Falling
  // back to difficulty 1 would show as 1 and 110.
  EXPECT_EQ(kEquipStage, stages().m_nStageID);
  EXPECT_EQ(2, stages().m_nDifficulty);
  EXPECT_EQ(kEquipStage + 1, stages().m_nStageInfoID);
  EXPECT_EQ(before + coinsOf(kEquipStage + 1), player().m_nCoin) << "leaving grants nothing more";
}

// The buttons sit on the panel's face, clear of its rim (the panel picture keeps
// 28 points of shadow, rim and bevel round the face), in every state.
TEST_F(AccountsTest, TheButtonsSitInsideThePanel) {
  auto box = [](engine::Node* n) { return worldBox(n); };
  const struct {
    int stage;
    // One case for each of the lost, won and finished states, since the state decides which
    // buttons are visible and so which are measured.
    bool won;
  } cases[] = {{kEquipStage, false}, {kEquipStage, true}, {StoryEnd(), true}};
  for (const auto& c : cases) {
    CGameAccounts* screen = account(c.stage, 1, c.won);
    ASSERT_NE(nullptr, screen);
    SCOPED_TRACE(screen->state());
    engine::Node* panel = nullptr;
    // The panel is reached by its name among the siblings of node 2000, so renaming it or moving
    // it to another parent makes the check below fail.
    for (engine::Node* n : node(2000)->getParent()->getChildren())
      if (n->getName() == "panel") panel = n;
    ASSERT_NE(nullptr, panel);
    const engine::Rect outer = box(panel);
    // The rim is measured in the picture's own points and shrinks with the panel: at a scale of
    // 0.5 it takes 14 points off each side, 28 off the width.
    const float sx = 28 * panel->getScaleX(), sy = 28 * panel->getScaleY();
    const engine::Rect face(outer.minX() + sx, outer.minY() + sy, outer.size.width - 2 * sx,
                            outer.size.height - 2 * sy);
    for (int tag : {1005, 1006, 1007}) {
      if (!shown(tag)) continue;
      const engine::Rect r = box(node(tag));
      // The boxes are upright rectangles, so two opposite corners inside the face mean that the
      // whole button is inside.
      EXPECT_TRUE(face.containsPoint(engine::Vec2(r.minX(), r.minY())) &&
                  face.containsPoint(engine::Vec2(r.maxX(), r.maxY())))
          << "button " << tag << " at (" << r.minX() << ", " << r.minY() << ") to (" << r.maxX()
          << ", " << r.maxY() << ") leaves the panel's face (" << face.minX() << ", " << face.minY()
          << ") to (" << face.maxX() << ", " << face.maxY() << ")";
    }
  }
  settle();
  snap("buttons inside the panel");
}

TEST_F(AccountsTest, BackLeadsByState) {
  struct Case {
    int stage;
    bool won;
    const char* where;
  } cases[] = {{kEquipStage, false, "stage grid"},
               {kEquipStage, true, "stage grid"},
               {StoryEnd(), true, "mode"}};
  for (const Case& c : cases) {
    ASSERT_NE(nullptr, account(c.stage, 1, c.won)) << c.where;
    ASSERT_TRUE(tap(1005));
    settle();
    // The text is both the failure label and the choice of the check: "mode" expects the mode
    // screen and anything else the stage grid.
    if (std::string(c.where) == "mode")
      EXPECT_NE(nullptr, current<CModeScene>()) << c.stage;
    else
      EXPECT_NE(nullptr, current<CStageScene>()) << c.stage;
  }
}

TEST_F(AccountsTest, LastStageOfTheStoryShowsTheFinishedStateWithoutNextOrRetry) {
  const int end = StoryEnd();
  // The story is finished at difficulty 3, whose row is the stage id plus 2. A result of -1 means
  // the row gives no equipment, and then there is nothing to take away first.
  const int reward = stages().GetRewardEquipID(end + 2);
  if (reward != -1) player().m_mapEquip.erase(reward);
  CGameAccounts* screen = account(end, 3, true);
  ASSERT_NE(nullptr, screen);
  EXPECT_EQ(GAME_ACCOUNT_PASS, screen->state());
  EXPECT_FALSE(shown(1006));
  EXPECT_FALSE(shown(1007));
  EXPECT_TRUE(shown(1005));
  // What the last stage gives comes from the tables, so the check follows them: a piece must be
  // owned afterwards, and the placeholder text is expected when there is neither piece nor skill.
  if (reward != -1) {
    EXPECT_EQ(1u, player().m_mapEquip.count(reward));
  } else if (stages().getStageSkillID(end + 2) == -1) {
    EXPECT_EQ("Nothing", text(1008));
  }
  settle();
  snap("story finished");
  EXPECT_LT(countNear(engine::Rect(360, 160, 180, 50), engine::Color4B(82, 201, 74, 255), 50), 50)
      << "no next-stage button";
}

TEST_F(AccountsTest, NextStageCrossesIntoTheNextChapter) {
  // Opens stage 210 at difficulty 1 only, below the 2 that is played next, so that the step
  // forward has to lower the difficulty.
  entity().setStageDifficuty(2, 210, 1);
  ASSERT_NE(nullptr, account(kChapterEnd, 2, true));
  ASSERT_TRUE(tap(1006));
  settle();
  ASSERT_NE(nullptr, current<CItemSelectScene>());
  EXPECT_EQ(2, stages().m_nChapterID);
  // Stage ids jump between chapters: after 140 comes 210, so adding 10 to the id would not find
  // the next stage.
  EXPECT_EQ(210, stages().m_nStageID);
  EXPECT_EQ(1, stages().m_nDifficulty) << "no higher than the next stage has opened";
  EXPECT_EQ(210, stages().m_nStageInfoID);
}

TEST_F(AccountsTest, StarsShowTheStoredCount) {
  const struct {
    int stored;
    // Expected visibility of the nodes tagged 1002 to 1004, from left to right. A stored count
    // above 3 lights all three.
    bool shown[3];
  } cases[] = {{0, {false, false, false}},
               {1, {true, false, false}},
               {2, {true, true, false}},
               {3, {true, true, true}},
               {5, {true, true, true}} /* as the graph has them */};
  for (const auto& c : cases) {
    // Stored before the screen opens, which is when the stars are set, and the win that follows
    // must not change what is shown.
    entity().setStageStarNum(1, kSkillStage, c.stored);
    ASSERT_NE(nullptr, account(kSkillStage, 1, true));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.shown[i], shown(1002 + i)) << c.stored << " star " << i;
  }
  entity().setStageStarNum(1, kSkillStage, 2);
  account(kSkillStage, 1, true);
  settle();
  snap("two stars");
  EXPECT_GT(goldAtStar(0), 200);
  EXPECT_GT(goldAtStar(1), 200);
  EXPECT_LT(goldAtStar(2), 40) << "the third star is the empty one";
}

TEST_F(AccountsTest, ChallengeGrantsItsCoinsDoubledWhenTheItemWasChosen) {
  // Off comes before on, so that the doubled total is the one on screen for the picture after the
  // loop.
  for (signed char doubling : {kFlagOff, kFlagOn}) {
    _gold_pd = doubling;
    // Refilled in both rounds because showing the screen empties it; the second round would
    // otherwise have 0 to double.
    player().m_nChallengeCoin = 35;
    const int before = player().m_nCoin;
    CChallengeAccount* screen = showScreen<CChallengeAccount>();
    ASSERT_NE(nullptr, screen);
    const int expected = doubling == kFlagOn ? 70 : 35;
    EXPECT_EQ(expected, screen->grantedCoins());
    EXPECT_EQ(std::to_string(expected), text(1001));
    EXPECT_EQ(before + expected, player().m_nCoin);
    EXPECT_EQ(player().m_nCoin, storedCoins());
    // The coins are taken as they are granted, so opening the screen again cannot pay them a
    // second time.
    EXPECT_EQ(0, player().m_nChallengeCoin);
  }
  settle();
  snap("challenge doubled");
  EXPECT_GT(variety(engine::Rect(260, 470, 120, 40)), 4) << "the coin total is drawn";
  pressBack();
  settle();
  EXPECT_NE(nullptr, current<CChallengeAccount>());
  ASSERT_TRUE(tap(1005));
  settle();
  EXPECT_NE(nullptr, current<CModeScene>());
  // The flag is a global that outlives this test, so it is put back to keep later ones from
  // starting with doubling on.
  _gold_pd = kFlagOff;
}

}  // namespace
