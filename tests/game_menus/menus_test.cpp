// The mode screen, the chapter list, the stage grid and the difficulty dialog
// on the shipped data, used by touches as a player would, with a picture of
// each screen.
#include <gtest/gtest.h>

#include <string>

#include "ChapterScene.h"
#include "GameScene.h"
#include "ItemSelectScene.h"
#include "ModeScene.h"
#include "ModeValues.h"
#include "PlayerAttrib.h"
#include "PlayerEntity.h"
#include "SignIn.h"
#include "StageScene.h"
#include "StageService.h"
#include "engine/clock.h"
#include "engine/label.h"
#include "engine/menu.h"
#include "engine/settings_store.h"
#include "engine/sprite.h"
#include "screen_pictures.h"

namespace {

// Walks the menus from the mode screen over chapters, stages and difficulty to the item screen, by
// taps and the back key. Screens are built from the shared record and stage service, so a test
// sets the open counts, stars and current chapter first and shows the screen afterwards. Tags are
// reused from screen to screen and inside tiles and dialogs, so many lookups name the node to
// search under. The later fixture leaves the launch to its tests, which follow the sign-in and a
// new player's way into a battle.
class MenusTest : public testsupport::ScreenPictureTest {
 protected:
  void SetUp() override {
    ScreenPictureTest::SetUp();
    launch();
  }
  CPlayerEntity& record() { return *CSingleton<CPlayerEntity>::g_pSingleton; }
  CStageService& stages() { return *CSingleton<CStageService>::g_pSingleton; }
  // A node's box in design coordinates.
  static engine::Rect worldBox(engine::Node* n) {
    engine::Size s = n->getContentSize();
    // Two opposite corners are converted and then sorted by min and abs, so a node mirrored by a
    // negative scale still gives a box with a positive size.
    engine::Vec2 a = n->convertToWorldSpace(engine::Vec2(0, 0));
    engine::Vec2 b = n->convertToWorldSpace(engine::Vec2(s.width, s.height));
    return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                        std::abs(b.y - a.y));
  }
  // Row index starts at 0 while chapter IDs start at 1, so row 1 is chapter 2. Null comes back
  // when another screen is current or the table has no such cell.
  CChapterCell* chapterRow(int index) {
    CChapterScene* list = current<CChapterScene>();
    if (!list) return nullptr;
    return dynamic_cast<CChapterCell*>(
        list->getTableView()->cellAtIndex(static_cast<unsigned>(index)));
  }
  // Tiles are the scroll container's children, in stage order. An index past the last one gives
  // null, which callers assert on.
  engine::Node* tile(int index) {
    CStageScene* grid = current<CStageScene>();
    if (!grid) return nullptr;
    const auto& tiles = grid->getScrollView()->getContainer()->getChildren();
    return index < static_cast<int>(tiles.size()) ? tiles[index] : nullptr;
  }
};

TEST_F(MenusTest, TheModeScreenOpensEachModeAndComesBack) {
  ASSERT_NE(nullptr, showScreen<CModeScene>());
  snap("mode");
  // The three mode buttons are drawn where they are, and the share button is off.
  for (int tag : {1001, 1002, 1003}) {
    engine::Node* b = node(tag);
    ASSERT_NE(nullptr, b) << tag;
    // Having the node is not enough; the rendered picture must show something within its box.
    EXPECT_GT(variety(worldBox(b)), 8) << "mode button " << tag << " is not drawn";
  }
  EXPECT_FALSE(nodeAs<engine::MenuItem>(1004)->isVisible());
  EXPECT_FALSE(nodeAs<engine::MenuItem>(1008)->isEnabled());

  // The _gold_mos values do not follow the button order: story is 0, endless 2 and challenge 1.
  struct Case {
    int tag;
    int goldMos;
    ENUM_ITEM_MODE_TYPE mode;
    bool toChapters;
  } const cases[] = {{1001, 0, ITEM_MODE_STORY, true},
                     {1002, 2, ITEM_MODE_ENDLESS, false},
                     {1003, 1, ITEM_MODE_CHALLENGE, false}};
  for (const Case& c : cases) {
    ASSERT_NE(nullptr, showScreen<CModeScene>());
    ASSERT_TRUE(tap(c.tag));
    if (c.toChapters)
      EXPECT_NE(nullptr, waitFor<CChapterScene>()) << c.tag;
    else
      EXPECT_NE(nullptr, waitFor<CItemSelectScene>()) << c.tag;
    EXPECT_EQ(c.goldMos, _gold_mos) << c.tag;
    EXPECT_EQ(c.mode, stages().getGameMode()) << c.tag;
    // Both the chapter list and the item screen must lead back to the mode screen by one press of
    // the key.
    pressBack();
    EXPECT_NE(nullptr, waitFor<CModeScene>())
        << "back from the screen button " << c.tag << " opened";
  }
}

TEST_F(MenusTest, SettingsAndRoleInfoRememberWhichScreenOpenedThem) {
  struct Case {
    // Each screen has its own way to be shown, since the stage grid needs a chapter first, and its
    // own tags: 1003 is the settings button on the lists but a mode button on the mode screen.
    const char* screen;
    std::function<bool()> show;
    int settingsTag, roleTag, code;
  } const cases[] = {
      {"mode", [this] { return showScreen<CModeScene>() != nullptr; }, 1005, 1007, 1},
      {"chapters", [this] { return showScreen<CChapterScene>() != nullptr; }, 1003, 1005, 2},
      {"stages",
       [this] {
         stages().m_nChapterID = 1;
         return showScreen<CStageScene>() != nullptr;
       },
       1003, 1005, 3},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.show()) << c.screen;
    // Zero is none of the expected codes, so a value left by the previous screen cannot pass for a
    // new one.
    g_playerAttribute->m_nSystemSetReturnScene = 0;
    g_playerAttribute->m_nRoleInfoReturnScene = 0;
    ASSERT_TRUE(tap(c.settingsTag)) << c.screen;
    EXPECT_EQ(c.code, g_playerAttribute->m_nSystemSetReturnScene) << c.screen;
    // The settings tap may have left the screen, so it is shown again before the role button is
    // tried.
    ASSERT_TRUE(c.show()) << c.screen;
    ASSERT_TRUE(tap(c.roleTag)) << c.screen;
    EXPECT_EQ(c.code, g_playerAttribute->m_nRoleInfoReturnScene) << c.screen;
  }
}

TEST_F(MenusTest, ChaptersOpenAsTheRecordAdvances) {
  record().setChapterCount(1, 1);
  ASSERT_NE(nullptr, showScreen<CChapterScene>());
  snap("one chapter open");
  ASSERT_NE(nullptr, chapterRow(0));
  ASSERT_NE(nullptr, chapterRow(1));
  EXPECT_FALSE(chapterRow(0)->m_pLock->isVisible());
  EXPECT_TRUE(chapterRow(1)->m_pLock->isVisible());
  // The button's tag is the chapter ID, one more than the row index.
  EXPECT_EQ(2, chapterRow(1)->m_pButton->getTag());

  // A locked chapter's row does nothing.
  tapAt(centreOf(chapterRow(1)->m_pButton));
  // A wrongly accepted press would need time to change the screen, so a second passes before
  // looking.
  runFor(1.0f);
  EXPECT_NE(nullptr, current<CChapterScene>());

  // The chapter whose ID equals the open count is open.
  record().setChapterCount(2, 1);
  // The rows are checked on a newly built list, after the record has changed.
  ASSERT_NE(nullptr, showScreen<CChapterScene>());
  EXPECT_FALSE(chapterRow(1)->m_pLock->isVisible());
  tapAt(centreOf(chapterRow(1)->m_pButton));
  EXPECT_NE(nullptr, waitFor<CStageScene>());
  EXPECT_EQ(2, stages().m_nChapterID);
}

TEST_F(MenusTest, ADragOnARowScrollsAndDoesNotPressIt) {
  record().setChapterCount(3, 1);
  struct Case {
    // Distance moved from the touch point, in design points. A move of 10 still counts as a press
    // while 25 and 30 do not, in either direction, so the limit lies between 10 and 25.
    float dy;
    bool presses;
  } const cases[] = {{30, false}, {-25, false}, {10, true}};
  for (const Case& c : cases) {
    // A case that presses leaves the list, and one that drags scrolls it, so every case starts on
    // a new list.
    ASSERT_NE(nullptr, showScreen<CChapterScene>());
    engine::Vec2 at = centreOf(chapterRow(0)->m_pButton);
    host().touchDown(at);
    frames(1);
    // The drag comes in two halves with a frame after each, as a finger would move: for 30 the
    // touch goes to 15 and then to 30.
    host().touchMove(at + engine::Vec2(0, c.dy / 2));
    frames(1);
    host().touchMove(at + engine::Vec2(0, c.dy));
    frames(1);
    host().touchUp(at + engine::Vec2(0, c.dy));
    runFor(1.0f);
    EXPECT_EQ(c.presses, current<CStageScene>() != nullptr) << "moved " << c.dy;
  }
}

TEST_F(MenusTest, StagesShowTheirNumbersStarsAndLocks) {
  stages().m_nChapterID = 1;
  record().setStageCount(1, 2, 1);
  const int first = stages().getStageID(1, 0);
  record().setStageStarNum(1, first, 2);
  ASSERT_NE(nullptr, showScreen<CStageScene>());
  snap("two stages open");
  const int n = stages().getStageCount(1);
  // Two stages are open, so a third is needed for the loop to meet a locked one.
  ASSERT_GE(n, 3);
  for (int i = 0; i < n; ++i) {
    engine::Node* t = tile(i);
    ASSERT_NE(nullptr, t) << i;
    // The button is tagged with its stage's ID, not with the tile index; the difficulty dialog's
    // tests rely on the same tag.
    auto* button = nodeAs<engine::MenuItem>(stages().getStageID(1, i), t);
    ASSERT_NE(nullptr, button) << "tile " << i << " has no button tagged with its stage";
    EXPECT_EQ(i < 2, button->isEnabled()) << "tile " << i;
    EXPECT_EQ(i < 2, node(1004, t)->isVisible()) << "number plate of tile " << i;
  }
  // Stars of the first stage: exactly the first two.
  EXPECT_TRUE(node(1001, tile(0))->isVisible());
  EXPECT_TRUE(node(1002, tile(0))->isVisible());
  EXPECT_FALSE(node(1003, tile(0))->isVisible());
  // The second stage is open but has no stars recorded, so even its first star stays hidden.
  EXPECT_FALSE(node(1001, tile(1))->isVisible());
}

// The coin plate of the chapter list and the stage grid lies on the screen,
// clear of the title ribbon and of what is below it, and holds its number.
TEST_F(MenusTest, TheCoinPlateKeepsClearOfTheTitle) {
  // Boxes that only touch do not cover each other.
  auto overlaps = [](const engine::Rect& a, const engine::Rect& b) {
    // The strict comparisons leave out shared edges: a box ending at 100 and one starting at 100
    // give 100 < 100, which is false.
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
  };
  stages().m_nChapterID = 1;
  record().setStageCount(1, 1, 1);
  struct Case {
    const char* screen;
    int countTag;
  } cases[] = {{"chapters", 1002}, {"stages", 1001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    const bool chapters = std::string(c.screen) == "chapters";
    // The two scene types need a common base type for the conditional expression, hence the casts.
    engine::Node* screen = chapters ? static_cast<engine::Node*>(showScreen<CChapterScene>())
                                    : static_cast<engine::Node*>(showScreen<CStageScene>());
    ASSERT_NE(nullptr, screen);
    engine::Node* count = node(c.countTag);
    ASSERT_NE(nullptr, count);
    engine::Node *plate = nullptr, *ribbon = nullptr, *hint = nullptr;
    // The plate has a name but no tag here, so it is found among the siblings of the coin number;
    // the ribbon and the hint sit one level higher.
    for (engine::Node* n : count->getParent()->getChildren())
      if (n->getName() == "coin plate") plate = n;
    for (engine::Node* n : count->getParent()->getParent()->getChildren()) {
      if (n->getName() == "title ribbon") ribbon = n;
      if (n->getName() == "hint") hint = n;
    }
    ASSERT_NE(nullptr, plate);
    ASSERT_NE(nullptr, ribbon);
    const engine::Rect p = worldBox(plate), r = worldBox(ribbon), n = worldBox(count);
    EXPECT_FALSE(overlaps(p, r)) << "the plate (" << p.minX() << ", " << p.minY() << ") to ("
                                 << p.maxX() << ", " << p.maxY() << ") covers the ribbon ("
                                 << r.minX() << ", " << r.minY() << ") to (" << r.maxX() << ", "
                                 << r.maxY() << ")";
    EXPECT_TRUE(p.minX() >= 0 && p.maxX() <= 640 && p.maxY() <= 960);
    // Only the centre of the number has to lie on the plate, so a long number may reach past its
    // edge without failing.
    EXPECT_TRUE(
        p.containsPoint(engine::Vec2(n.minX() + n.size.width / 2, n.minY() + n.size.height / 2)))
        << "the number is on it";
    if (chapters) {
      CChapterCell* row = chapterRow(0);
      ASSERT_NE(nullptr, row);
      EXPECT_FALSE(overlaps(p, worldBox(row))) << "the plate covers the first chapter";
    } else {
      // The hint is required for the stage grid only; the chapter list is measured against its
      // first row instead.
      ASSERT_NE(nullptr, hint);
      EXPECT_FALSE(overlaps(p, worldBox(hint))) << "the plate covers the hint";
      engine::Node* first = node(stages().getStageID(1, 0), tile(0));
      ASSERT_NE(nullptr, first);
      EXPECT_FALSE(overlaps(p, worldBox(first))) << "the plate covers the first stage";
    }
    settle();
    snap(c.screen);
  }
}

TEST_F(MenusTest, TheDifficultyDialogOffersWhatTheRecordOpened) {
  stages().m_nChapterID = 1;
  record().setStageCount(1, 1, 1);
  const int stage = stages().getStageID(1, 0);
  struct Case {
    // Stored 1 to 3 is the highest difficulty open, so 2 gives easy and normal. Stored 0 is the
    // exception and opens all three.
    int stored;
    bool easy, normal, hard;
  } const cases[] = {{0, true, true, true},
                     {1, true, false, false},
                     {2, true, true, false},
                     {3, true, true, true}};
  for (const Case& c : cases) {
    // The value is recorded before the grid is shown, and the grid is rebuilt for each case, which
    // also drops the dialog of the case before.
    record().setStageDifficuty(1, stage, c.stored);
    ASSERT_NE(nullptr, showScreen<CStageScene>());
    ASSERT_TRUE(tap(stage, tile(0)));
    frames(2);
    CDifficuty* dialog = FindLayerOfType<CDifficuty>(current<CStageScene>());
    ASSERT_NE(nullptr, dialog) << "stored " << c.stored;
    EXPECT_EQ(stage, stages().m_nStageID);
    EXPECT_EQ(c.easy, nodeAs<engine::MenuItem>(1001, dialog)->isEnabled()) << c.stored;
    EXPECT_EQ(c.normal, nodeAs<engine::MenuItem>(1002, dialog)->isEnabled()) << c.stored;
    EXPECT_EQ(c.hard, nodeAs<engine::MenuItem>(1003, dialog)->isEnabled()) << c.stored;
    if (c.stored == 2) snap("difficulty, two open");
  }
  // The dialog takes the touches meant for the grid below it.
  ASSERT_TRUE(tap(1003, FindLayerOfType<CDifficuty>(current<CStageScene>())));
  EXPECT_NE(nullptr, waitFor<CItemSelectScene>());
  EXPECT_EQ(3, stages().m_nDifficulty);
  // A stage has one row per difficulty in a run of IDs: stage + difficulty - 1, here stage + 3 - 1
  // = stage + 2. Easy therefore uses the stage ID itself.
  EXPECT_EQ(stage + 2, stages().m_nStageInfoID);
}

TEST_F(MenusTest, TheBackKeyLeavesTheGridEvenWithTheDialogOpen) {
  stages().m_nChapterID = 1;
  record().setStageCount(1, 1, 1);
  ASSERT_NE(nullptr, showScreen<CStageScene>());
  ASSERT_TRUE(tap(stages().getStageID(1, 0), tile(0)));
  frames(2);
  ASSERT_NE(nullptr, FindLayerOfType<CDifficuty>(current<CStageScene>()));
  // One press is enough: the key leaves the grid at once and does not merely close the dialog.
  pressBack();
  EXPECT_NE(nullptr, waitFor<CChapterScene>());
  pressBack();
  EXPECT_NE(nullptr, waitFor<CModeScene>());
}

}  // namespace

namespace {

// No launch happens in the set-up, so each test can ask for the real first screen itself.
class FirstScreenTest : public testsupport::ScreenPictureTest {};

// The launch opens the daily sign-in while today's is open, else the hub.
TEST_F(FirstScreenTest, TheSignInWhenItIsDueElseTheModeScreen) {
  launch(/*realFirst=*/true);
  ASSERT_NE(nullptr, waitFor<MainSceneSignLayer>()) << "a first launch on day 72 signs in";
  snap("sign in");
  // Marks today as signed in the settings, which the relaunch then reads. The day is taken from
  // the engine's clock, so it matches whatever day the test runs under.
  engine::SettingsStore::instance().setInt("preDay", engine::Clock::localDayOfYear());
  relaunch(/*realFirst=*/true);
  EXPECT_NE(nullptr, waitFor<CModeScene>()) << "signed today: straight to the mode screen";
  EXPECT_EQ(nullptr, current<MainSceneSignLayer>());
}

}  // namespace

namespace {

// A new player's way into the first battle and out again, by touches only.
TEST_F(FirstScreenTest, FromTheLaunchIntoAStoryBattleAndBackByTouches) {
  launch(/*realFirst=*/true);
  MainSceneSignLayer* sign = waitFor<MainSceneSignLayer>();
  ASSERT_NE(nullptr, sign);
  // Taken before signing, so the difference afterwards is the reward for the first position and
  // nothing else.
  const int coins = g_playerAttribute->m_nCoin;
  ASSERT_TRUE(tap(MainSceneSignLayer::TAG_SIGN_BUTTON));
  ASSERT_NE(nullptr, waitFor<CModeScene>()) << "signing leaves for the mode screen";
  EXPECT_EQ(coins + MainSceneSignLayer::RewardForPosition(0), g_playerAttribute->m_nCoin);

  ASSERT_TRUE(tap(1001));  // story
  CChapterScene* chapters = waitFor<CChapterScene>();
  ASSERT_NE(nullptr, chapters);
  auto* row = dynamic_cast<CChapterCell*>(chapters->getTableView()->cellAtIndex(0));
  ASSERT_NE(nullptr, row);
  tapAt(centreOf(row->m_pButton));
  CStageScene* grid = waitFor<CStageScene>();
  ASSERT_NE(nullptr, grid);
  CStageService& stages = *CSingleton<CStageService>::g_pSingleton;
  const int first = stages.getStageID(1, 0);
  ASSERT_TRUE(tap(first, grid->getScrollView()));
  frames(2);
  CDifficuty* dialog = FindLayerOfType<CDifficuty>(grid);
  ASSERT_NE(nullptr, dialog);
  ASSERT_TRUE(tap(1001, dialog));  // easy
  CItemSelectScene* items = waitFor<CItemSelectScene>();
  ASSERT_NE(nullptr, items);
  // Easy is the first of the stage's difficulty rows, so the ID to play equals the stage's own ID.
  EXPECT_EQ(first, stages.m_nStageInfoID);
  // The first visit explains the items; a touch closes the guide.
  ASSERT_NE(nullptr, items->getChildByTag(124));
  tapAt(engine::Vec2(320, 480));
  ASSERT_TRUE(runUntil([items] { return items->getChildByTag(124) == nullptr; }, 3));
  ASSERT_TRUE(tap(1008));  // start

  CGameScene* battle = waitFor<CGameScene>();
  ASSERT_NE(nullptr, battle) << "start opens the story battle";
  snap("story battle");
  // The opening dialog takes touches until its last line; then the fight.
  for (int i = 0; i < 20 && battle->getChildByTag(123); ++i) tapAt(engine::Vec2(320, 480));
  runFor(0.5f);
  ASSERT_EQ(nullptr, battle->getChildByTag(123)) << "the opening dialog did not end";
  pressBack();  // the pause panel, while the battle runs on
  // The key opens a panel over the battle here; it does not leave the screen as it does in the
  // menus. Leaving takes the panel's own button.
  ASSERT_NE(nullptr, battle->getChildByTag(125));
  snap("pause panel");
  ASSERT_TRUE(tap(1004, battle->getChildByTag(125)));  // leave
  EXPECT_NE(nullptr, waitFor<CModeScene>()) << "leaving the battle goes to the mode screen";
}

}  // namespace
