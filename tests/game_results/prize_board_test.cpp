// The endless prize board on the shipped tables: a run's prizes and coins
// granted at once and shown, the board's rows and scroll thumb, the exits
// clearing the run so that nothing is granted twice; with pictures.
#include <gtest/gtest.h>

#include <string>

#include "ModeScene.h"
#include "ModeValues.h"
#include "PlayerAttrib.h"
#include "RandomItemScene.h"
#include "engine/label.h"
#include "engine/menu.h"
#include "engine/settings_store.h"
#include "engine/sprite.h"
#include "screen_pictures.h"

namespace {

class PrizeBoardTest : public testsupport::ScreenPictureTest {
 protected:
  void SetUp() override {
    ScreenPictureTest::SetUp();
    launch();
  }
  CPlayerAttrib& player() { return *g_playerAttribute; }
  void run(std::initializer_list<std::pair<const int, int>> drops, int coins) {
    // Pairs of prize id and amount. A multimap keeps repeated ids apart, so {101, 2} and {101, 3}
    // stay two prizes. All of this must be set before the screen is shown, since it grants the
    // prizes as it opens.
    player().m_mmapDropItem = std::multimap<int, int>(drops);
    player().m_nEndlessCoin = coins;
    // One used item and a drop count above 0 give the exit something to clear; on an already empty
    // run its reset could not be seen.
    player().m_vecUsedItem = {101};
    worinima = static_cast<int>(drops.size());
  }
  std::string text(int tag) { return nodeAs<engine::Label>(tag)->getString(); }
  int storedCoins() { return engine::SettingsStore::instance().getInt("playerCoin", -1); }
};

TEST_F(PrizeBoardTest, ARunOfSeveralBattlesGrantsEveryPrizeAndItsCoinsOnce) {
  // The starting stock is fixed so that the sums are exact: piece 7 is missing, item 101 starts at
  // none and ends at 2 + 3 = 5, and item 102 goes from 4 to 5.
  player().m_mapEquip.erase(7);
  player().delItem(101);
  player().setItemMap(102, 4);
  const int coins = player().m_nCoin;
  run({{7, 1}, {101, 2}, {101, 3}, {102, 1}}, 260);
  CRandomItemScene* screen = showScreen<CRandomItemScene>();
  ASSERT_NE(nullptr, screen);
  EXPECT_EQ(1u, player().m_mapEquip.count(7));
  EXPECT_EQ(5, player().getItemCount(101)) << "two drops of one item add up";
  EXPECT_EQ(5, player().getItemCount(102));
  EXPECT_EQ(coins + 260, player().m_nCoin);
  EXPECT_EQ(player().m_nCoin, storedCoins());
  EXPECT_EQ("X 260", text(3001));
  EXPECT_EQ(std::to_string(player().m_nDiamond), text(3000));
  // Three panels for four prizes; the piece of equipment counts one.
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(node(3010 + k)->isVisible()) << k;
  // The panels take the first three prizes in order of id, and equal ids keep the order they were
  // given in: piece 7 shows 1, then the two drops of 101 show 2 and 3 rather than a joint 5.
  EXPECT_EQ("1", text(5000));
  EXPECT_EQ("2", text(5001));
  EXPECT_EQ("3", text(5002));
  // One cell for each drop, not for each different id, which would make three.
  ASSERT_EQ(4u, screen->cells().size());
  EXPECT_FALSE(node(2000)->isVisible());
  EXPECT_TRUE(node(1000)->isVisible());
  ASSERT_NE(nullptr, screen->exitMenu());
  EXPECT_TRUE(screen->exitMenu()->isVisible());
  EXPECT_FALSE(node(1007)->isVisible()) << "no thumb for one page";
  EXPECT_TRUE(player().m_mmapDropItem.empty()) << "the run's prizes are taken";
  settle();
  snap("four prizes");
  EXPECT_GT(variety(engine::Rect(145, 740, 80, 80)), 6) << "the first panel's picture";
  EXPECT_GT(variety(engine::Rect(140, 580, 90, 90)), 6) << "the first cell's picture";
  // Cells are 135 points apart both ways, three to a row. The fourth starts the second row at y
  // 580 - 135 = 445, and a fifth would stand beside it at x 140 + 135 = 275.
  EXPECT_GT(variety(engine::Rect(140, 445, 90, 90)), 6) << "the fourth cell, second row";
  EXPECT_LT(variety(engine::Rect(275, 445, 90, 90)), 6) << "no fifth cell";

  // The collect button leaves and clears the run; a second visit gives nothing.
  tapAt(engine::Vec2(320, 165));
  settle();
  ASSERT_NE(nullptr, current<CModeScene>());
  EXPECT_EQ(0, worinima);
  EXPECT_TRUE(player().m_vecUsedItem.empty());
  EXPECT_EQ(0, player().m_nEndlessCoin);
  // Read after the exit, so the second visit is measured against a balance that already holds the
  // 260 coins.
  const int after = player().m_nCoin;
  ASSERT_NE(nullptr, showScreen<CRandomItemScene>());
  EXPECT_EQ(after, player().m_nCoin);
  EXPECT_EQ(5, player().getItemCount(101));
  EXPECT_TRUE(node(2000)->isVisible());
}

TEST_F(PrizeBoardTest, ARunWithoutPrizesShowsSoAndStillPaysItsCoins) {
  const int coins = player().m_nCoin;
  run({}, 90);
  CRandomItemScene* screen = showScreen<CRandomItemScene>();
  ASSERT_NE(nullptr, screen);
  EXPECT_EQ(coins + 90, player().m_nCoin);
  EXPECT_TRUE(node(2000)->isVisible());
  // Nodes 1000 and 2000 are the board with prizes and the page without them; exactly one of the
  // two is visible, and the board's exit menu goes with the board.
  EXPECT_FALSE(node(1000)->isVisible());
  EXPECT_FALSE(screen->exitMenu()->isVisible());
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(node(3010 + k)->isVisible());
  settle();
  snap("no prize");
  pressBack();
  settle();
  EXPECT_EQ(screen, current<CRandomItemScene>()) << "the back key stays";
  ASSERT_TRUE(tap(2002));
  settle();
  EXPECT_NE(nullptr, current<CModeScene>());
  EXPECT_EQ(0, worinima);
}

TEST_F(PrizeBoardTest, TenPrizesMakeFourRowsWithTheFirstAtTheTopAndAThumbThatFollows) {
  // Item 101 is listed twice on purpose: the ten drops need ten cells, although there are only
  // nine different ids.
  run({{101, 1},
       {101, 1},
       {102, 1},
       {103, 1},
       {104, 1},
       {105, 1},
       {106, 1},
       {107, 1},
       {108, 1},
       {109, 2}},
      0);
  CRandomItemScene* screen = showScreen<CRandomItemScene>();
  ASSERT_NE(nullptr, screen);
  engine::ScrollView* board = screen->board();
  ASSERT_NE(nullptr, board);
  // Ten cells at three to a row need four rows, and 4 x 135 = 540.
  EXPECT_EQ(540, board->getContentSize().height);
  settle();
  // The offset at the top is the view's height less the content's, so -135 means that one row of
  // the four lies hidden below.
  EXPECT_FLOAT_EQ(-135, board->getContentOffset().y);
  EXPECT_TRUE(node(1007)->isVisible());
  EXPECT_TRUE(node(1006)->isVisible());
  EXPECT_FLOAT_EQ(642, node(1007)->getPosition().y) << "the thumb at the top with the first row";
  snap("ten prizes");
  EXPECT_GT(variety(engine::Rect(140, 580, 90, 90)), 6) << "the first prize in the top row";
  // Offset 0 shows the lower end of the content. The thumb is checked before another frame runs,
  // so it has to move within this call.
  board->setContentOffset(engine::Vec2(0, 0));
  EXPECT_FLOAT_EQ(312, node(1007)->getPosition().y) << "at the bottom of its track";
  frames(2);
  snap("ten prizes scrolled");
  // Scrolling by one row lifts the fourth row to y 310, where the tenth prize stands alone in the
  // first column.
  EXPECT_GT(variety(engine::Rect(140, 310, 90, 90)), 6) << "the tenth prize in view";
}

}  // namespace
