// The item screen on the shipped item table: buying and refunding with
// coins, the not-enough-coins box, the mode effects of the challenge and
// endless items, the guide on the first visit, and the start button handing
// exactly the chosen items to the battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "GameMessageBox.h"
#include "GameTables.h"
#include "GlobalConfig.h"
#include "ItemSelectScene.h"
#include "ModeScene.h"
#include "ModeValues.h"
#include "Notify.h"
#include "PlayerAttrib.h"
#include "StageScene.h"
#include "StageService.h"
#include "engine/label.h"
#include "engine/settings_store.h"
#include "screen_pictures.h"

namespace {

// Drives the item screen through real taps and checks what the player, the stage service and the
// mode globals hold afterwards. Slot i has its button at tag 1004 + i, its text at 2000 + i and
// its mark at 2024 + i, for i from 0 to 2. The tests share the game's singletons, so each one sets
// the coins and owned items it depends on. Ownership is changed before the screen is opened again,
// which is why several tests open it twice: once to learn a slot's item, once to test it.
class ItemSelectTest : public testsupport::ScreenPictureTest {
 protected:
  void SetUp() override {
    ScreenPictureTest::SetUp();
    launch();
    // Past the first-visit guide unless a test wants it.
    engine::SettingsStore::instance().setBool("itemGuide", true);
  }
  CStageService& stages() { return *CSingleton<CStageService>::g_pSingleton; }
  CPlayerAttrib& player() { return *g_playerAttribute; }
  // The mode and _gold_mos are set before the screen is built, as the mode screen's buttons leave
  // them. A story visit also needs a stage, so it gets the first one of chapter 1. The result may
  // be null, so callers assert on it before using the screen.
  CItemSelectScene* open(ENUM_ITEM_MODE_TYPE mode, int goldMos) {
    stages().setGameMode(mode);
    _gold_mos = goldMos;
    if (mode == ITEM_MODE_STORY) stages().m_nStageInfoID = stages().getStageID(1, 0);
    return showScreen<CItemSelectScene>();
  }
  std::string slotText(int i) { return nodeAs<engine::Label>(2000 + i)->getString(); }
  bool markShown(int i) { return node(2024 + i)->isVisible(); }
  // Writes the field alone, without going through MoneyIncome, so the stored coin count is not
  // updated here.
  void setCoins(int coins) { player().m_nCoin = coins; }
};

TEST_F(ItemSelectTest, BuyingWithJustEnoughCoinsAndRefundingOnUnchoosing) {
  CItemSelectScene* screen = open(ITEM_MODE_STORY, 0);
  ASSERT_NE(nullptr, screen);
  const int item = screen->slot(0).m_nItemID;
  ASSERT_GT(item, 0);
  const int price = static_cast<int>(GetItemCost(item));
  // With none owned, choosing the slot has to buy. The first screen was built before this, so it
  // is opened again.
  player().delItem(item);
  ASSERT_NE(nullptr, open(ITEM_MODE_STORY, 0));
  // Exactly the price is the edge case: the purchase must go through and leave 0 coins.
  setCoins(price);
  EXPECT_EQ("$ " + std::to_string(price), slotText(0));
  EXPECT_TRUE(markShown(0));
  snap("story items");

  ASSERT_TRUE(tap(1004));
  EXPECT_EQ(0, player().m_nCoin);
  EXPECT_EQ(1, player().getItemCount(item));
  EXPECT_EQ(std::string(GetString(188)), slotText(0));
  EXPECT_FALSE(markShown(0));
  EXPECT_EQ(std::string(GetItemName(item)), nodeAs<engine::Label>(1100)->getString());

  // Un-choosing what was bought here gives the price back and the item up.
  ASSERT_TRUE(tap(1004));
  EXPECT_EQ(price, player().m_nCoin);
  EXPECT_EQ(0, player().getItemCount(item));
  EXPECT_EQ("$ " + std::to_string(price), slotText(0));
  EXPECT_TRUE(markShown(0));
}

TEST_F(ItemSelectTest, TooFewCoinsAsksNothingToBeBoughtAndEitherAnswerCloses) {
  ASSERT_NE(nullptr, open(ITEM_MODE_STORY, 0));
  const int item = current<CItemSelectScene>()->slot(1).m_nItemID;
  player().delItem(item);
  ASSERT_NE(nullptr, open(ITEM_MODE_STORY, 0));
  // One coin short is the smallest amount that must be refused.
  setCoins(static_cast<int>(GetItemCost(item)) - 1);
  const int coins = player().m_nCoin;
  // Both answers can be tried on one screen because a refusal changes neither coins, items nor the
  // chosen flag, so the second round starts where the first did.
  for (int answerTag : {1001, 1002}) {
    ASSERT_TRUE(tap(1005));
    CGameMessageBox* box = FindLayerOfType<CGameMessageBox>(current<CItemSelectScene>());
    ASSERT_NE(nullptr, box) << "no not-enough-coins box";
    EXPECT_TRUE(node(104, box)->isVisible()) << "the not-enough-coins page";
    if (answerTag == 1001) snap("not enough coins");
    EXPECT_EQ(coins, player().m_nCoin);
    EXPECT_EQ(0, player().getItemCount(item));
    EXPECT_FALSE(current<CItemSelectScene>()->slot(1).m_bChosen);
    // The tap is looked up inside the box because the item screen uses tag 1002 as well, for its
    // stage name.
    ASSERT_TRUE(tap(answerTag, box));
    EXPECT_EQ(nullptr, FindLayerOfType<CGameMessageBox>(current<CItemSelectScene>()));
  }
}

TEST_F(ItemSelectTest, OwnedItemsShowWhatWillBeLeftAndStartHandsOverExactlyTheChosen) {
  CItemSelectScene* screen = open(ITEM_MODE_STORY, 0);
  const int one = screen->slot(0).m_nItemID, three = screen->slot(2).m_nItemID;
  const int untouched = screen->slot(1).m_nItemID;
  player().setItemMap(one, 1);
  player().setItemMap(three, 3);
  player().delItem(untouched);
  // The list is compared whole after the start, so entries left from before would break the match.
  player().m_vecUsedItem.clear();
  ASSERT_NE(nullptr, open(ITEM_MODE_STORY, 0));
  EXPECT_EQ("X 1", slotText(0));
  EXPECT_EQ("X 3", slotText(2));
  ASSERT_TRUE(tap(1004));
  ASSERT_TRUE(tap(1006));
  // A chosen slot shows the count less the one to be used: 1 becomes 0 and 3 becomes 2.
  EXPECT_EQ("X 0", slotText(0));
  EXPECT_EQ("X 2", slotText(2));
  const int coins = player().m_nCoin;
  ASSERT_TRUE(tap(1008));
  EXPECT_EQ((std::vector<int>{one, three}), player().m_vecUsedItem);
  EXPECT_EQ(0, player().getItemCount(one));
  // getItemCount also gives 0 for an item without an entry, so the map itself is asked: a used-up
  // item must lose its entry, not stay with a count of 0.
  EXPECT_EQ(0u, player().m_mapItem.count(one));
  EXPECT_EQ(2, player().getItemCount(three));
  EXPECT_EQ(0, player().getItemCount(untouched));
  EXPECT_EQ(coins, player().m_nCoin);
}

TEST_F(ItemSelectTest, ModeEffectsFollowTheChosenSlots) {
  CGlobalConfig& config = *CSingleton<CGlobalConfig>::g_pSingleton;
  setCoins(100000);
  ASSERT_NE(nullptr, open(ITEM_MODE_CHALLENGE, 1));
  snap("challenge items");
  ASSERT_TRUE(tap(1004));
  // Slot 0 adds 10 to the challenge time, 62 to 72, and un-choosing it takes the same 10 off
  // again.
  EXPECT_EQ(72, config.GetChallengeTime());
  ASSERT_TRUE(tap(1005));
  EXPECT_EQ(kFlagOn, _gold_pd);
  ASSERT_TRUE(tap(1006));
  EXPECT_EQ(kFlagOn, _gold_kre);
  // Slot 0 is dropped while the other two stay chosen, so each effect is undone by its own slot.
  ASSERT_TRUE(tap(1004));
  EXPECT_EQ(62, config.GetChallengeTime());
  ASSERT_TRUE(tap(1005));
  ASSERT_TRUE(tap(1006));
  EXPECT_EQ(kFlagOff, _gold_pd);
  EXPECT_EQ(kFlagOff, _gold_kre);

  // A refused purchase leaves the time as it was.
  ASSERT_NE(nullptr, open(ITEM_MODE_CHALLENGE, 1));
  // An owned item would be chosen without paying, so it is removed first; only then do 0 coins
  // lead to a refusal.
  player().delItem(current<CItemSelectScene>()->slot(0).m_nItemID);
  ASSERT_NE(nullptr, open(ITEM_MODE_CHALLENGE, 1));
  setCoins(0);
  ASSERT_TRUE(tap(1004));
  EXPECT_EQ(62, config.GetChallengeTime());

  // The endless items below are bought by the taps, so the coins have to be back before them.
  setCoins(100000);
  ASSERT_NE(nullptr, open(ITEM_MODE_ENDLESS, 2));
  snap("endless items");
  EXPECT_EQ(0, jiv_ten);
  ASSERT_TRUE(tap(1004));
  ASSERT_TRUE(tap(1006));
  EXPECT_EQ(10, jiv_ten);
  EXPECT_EQ(20, jiv_tunt);
  ASSERT_TRUE(tap(1004));
  EXPECT_EQ(0, jiv_ten);
  // Only slot 0 was un-chosen, so the bonus of slot 2 stays at 20. That leftover is what the next
  // visit has to clear.
  EXPECT_EQ(20, jiv_tunt);
  // The next visit starts the endless bonuses from nothing.
  ASSERT_NE(nullptr, open(ITEM_MODE_ENDLESS, 2));
  EXPECT_EQ(0, jiv_tunt);
}

TEST_F(ItemSelectTest, TheEndlessStageIsDrawnFromTheTenRowsOfItsLevel) {
  std::set<int> seen;
  for (int visit = 0; visit < 12; ++visit) {
    engine::Clock::advanceMillis(1000);  // a new second, a new draw
    ASSERT_NE(nullptr, open(ITEM_MODE_ENDLESS, 2));
    const int id = stages().m_nStageInfoID;
    EXPECT_GE(id, stages().m_nEndlessBaseID);
    // The range includes both ends: base to base + 9 is ten rows.
    EXPECT_LE(id, stages().m_nEndlessBaseID + 9);
    EXPECT_EQ(stages().getStageName(id), nodeAs<engine::Label>(1002)->getString());
    seen.insert(id);
  }
  // Twelve draws from ten rows must repeat at least once, so repeats are fine; only a single value
  // throughout fails.
  EXPECT_GT(seen.size(), 1u) << "every visit drew the same stage";
}

TEST_F(ItemSelectTest, TheGuideOpensByItselfOnlyOnTheFirstVisit) {
  // Undoes the fixture's setting, which would keep the guide shut.
  engine::SettingsStore::instance().setBool("itemGuide", false);
  ASSERT_NE(nullptr, open(ITEM_MODE_STORY, 0));
  EXPECT_NE(nullptr, current<CItemSelectScene>()->getChildByTag(124));
  // The setting is already true while the guide is still up, so it is written on opening, not on
  // closing.
  EXPECT_TRUE(engine::SettingsStore::instance().getBool("itemGuide", false));
  runFor(0.6f);  // the guide's way in
  snap("first visit guide");
  // A touch plays the guide out; its end removes it.
  tapAt(engine::Vec2(320, 480));
  // Waits at most 3 seconds of game time; the check after it reports a guide that stayed.
  runUntil([this] { return current<CItemSelectScene>()->getChildByTag(124) == nullptr; }, 3);
  EXPECT_EQ(nullptr, current<CItemSelectScene>()->getChildByTag(124));

  ASSERT_NE(nullptr, open(ITEM_MODE_STORY, 0));
  EXPECT_EQ(nullptr, current<CItemSelectScene>()->getChildByTag(124));
  // The guide button opens it again at any time.
  ASSERT_TRUE(tap(4001));
  EXPECT_NE(nullptr, current<CItemSelectScene>()->getChildByTag(124));
}

// Slots, chosen marks, prices' plates and the chosen item's words stay inside
// the panel's rim (the panel picture keeps 28 points of shadow, rim and bevel
// round its face), in every mode, so nothing hangs over the frame.
TEST_F(ItemSelectTest, TheSlotsAndTheItemTextSitInsideThePanel) {
  auto box = [](engine::Node* n) { return worldBox(n); };
  for (ENUM_ITEM_MODE_TYPE mode : {ITEM_MODE_STORY, ITEM_MODE_ENDLESS, ITEM_MODE_CHALLENGE}) {
    SCOPED_TRACE(mode);
    ASSERT_NE(nullptr, open(mode, mode == ITEM_MODE_STORY ? 0 : 1));
    setCoins(100000);
    ASSERT_TRUE(tap(1004));  // shows the item's name and description
    engine::Node* panel = node(1014);
    ASSERT_NE(nullptr, panel);
    const engine::Rect outer = box(panel);
    // The 28 points belong to the unscaled picture, while the outer box is already scaled. At a
    // scale of 0.5 the margin would be 14.
    const float sx = 28 * panel->getScaleX(), sy = 28 * panel->getScaleY();
    const engine::Rect face(outer.minX() + sx, outer.minY() + sy, outer.size.width - 2 * sx,
                            outer.size.height - 2 * sy);
    for (int tag : {1004, 1005, 1006, 2024, 2025, 2026, 1007, 1100}) {
      const engine::Rect r = box(node(tag));
      // The boxes are upright rectangles, so two opposite corners inside the face put the whole
      // node inside it.
      EXPECT_TRUE(face.containsPoint(engine::Vec2(r.minX(), r.minY())) &&
                  face.containsPoint(engine::Vec2(r.maxX(), r.maxY())))
          << "node " << tag << " at (" << r.minX() << ", " << r.minY() << ") to (" << r.maxX()
          << ", " << r.maxY() << ") leaves the panel's face (" << face.minX() << ", " << face.minY()
          << ") to (" << face.maxX() << ", " << face.maxY() << ")";
    }
  }
  snap("inside the panel");
}

TEST_F(ItemSelectTest, BackLeadsToTheScreenBeforeIt) {
  ASSERT_NE(nullptr, open(ITEM_MODE_STORY, 0));
  // The stage grid shows the chapter held here, which a player would have picked on the way in.
  stages().m_nChapterID = 1;
  ASSERT_TRUE(tap(1000));
  EXPECT_NE(nullptr, waitFor<CStageScene>());
  ASSERT_NE(nullptr, open(ITEM_MODE_CHALLENGE, 1));
  ASSERT_TRUE(tap(1000));
  EXPECT_NE(nullptr, waitFor<CModeScene>());
  ASSERT_NE(nullptr, open(ITEM_MODE_STORY, 0));
  // In story mode the back key and the back button differ: the button returns to the stage grid,
  // the key goes straight to the mode screen.
  pressBack();
  EXPECT_NE(nullptr, waitFor<CModeScene>());
}

}  // namespace
