// The tap that closes an overlay of the battle screen (the opening dialog's
// last line, the "How to fight" guide) ends there: the board under it keeps
// no selection from that tap.
#include <gtest/gtest.h>

#include "ChallengeScene.h"
#include "GameDialog.h"
#include "GameScene.h"
#include "JewelPanel.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "StoryScene.h"
#include "engine/settings_store.h"
#include "screen_fixture.h"

namespace {

using engine::Vec2;

class ClosingTap : public testsupport::ScreenTest {
 protected:
  CStoryScene* openFirstBattle(bool guideSeen) {
    launch();
    engine::SettingsStore::instance().setBool(CGameScene::kFightGuideKey, guideSeen);
    CSingleton<CStageService>::g_pSingleton->chooseFirstStoryStage();
    return show(CreateBattleScene(ITEM_MODE_STORY)) ? current<CStoryScene>() : nullptr;
  }
  // A press on a jewel in the board's middle, held for a few frames as a
  // finger does, then lifted.
  void pressAndLift(const Vec2& at) {
    host().touchDown(at);
    frames(3);
    host().touchUp(at);
    frames(2);
  }
  static Vec2 boardMiddle(CJewelPanel* board) {
    return board->convertToWorldSpace(board->ConvertCellCoordToPoint(3, 3)) + Vec2(40, 40);
  }
  static bool selected(CJewelPanel* board) { return board->m_nSelX >= 0 || board->m_nSelY >= 0; }
};

TEST_F(ClosingTap, TheDialogsLastLineDoesNotSelectAJewel) {
  CStoryScene* screen = openFirstBattle(/*guideSeen=*/true);
  ASSERT_NE(nullptr, screen);
  frames(2);
  // Every line but the last, then the last one over the board's middle.
  const Vec2 middle(320, 300);
  for (int i = 0; i < 20 && !screen->jewelPanel(); ++i) pressAndLift(middle);
  ASSERT_EQ(nullptr, screen->getChildByTag(CGameScene::kDialogTag));
  CJewelPanel* board = screen->jewelPanel();
  ASSERT_NE(nullptr, board);
  runFor(0.5f);
  EXPECT_FALSE(selected(board)) << "the closing tap reached the board";
  // The board itself still answers a tap once its jewels have landed.
  runFor(2.0f);
  pressAndLift(boardMiddle(board));
  EXPECT_TRUE(selected(board));
}

// A mouse click can bring its press and its release in the same frame.
TEST_F(ClosingTap, AQuickClickOnTheLastLineDoesNotSelectAJewel) {
  CStoryScene* screen = openFirstBattle(/*guideSeen=*/true);
  ASSERT_NE(nullptr, screen);
  frames(2);
  const Vec2 middle(320, 300);
  for (int i = 0; i < 20 && !screen->jewelPanel(); ++i) {
    host().touchDown(middle);
    host().touchUp(middle);
    frames(3);
  }
  CJewelPanel* board = screen->jewelPanel();
  ASSERT_NE(nullptr, board);
  runFor(2.0f);
  EXPECT_FALSE(selected(board)) << "the closing click reached the board";
}

TEST_F(ClosingTap, TheGuidesCloseDoesNotSelectAJewel) {
  CStoryScene* screen = openFirstBattle(/*guideSeen=*/false);
  ASSERT_NE(nullptr, screen);
  frames(2);
  for (int i = 0; i < 20 && !screen->jewelPanel(); ++i) pressAndLift(Vec2(320, 480));
  CJewelPanel* board = screen->jewelPanel();
  ASSERT_NE(nullptr, board);
  ASSERT_TRUE(runUntil([&] { return screen->getChildByTag(CGameScene::kGuideTag) != nullptr; },
                       CGameScene::kFirstGuideDelay + 1.0f));
  runFor(1.0f);  // its "in" has played
  ASSERT_FALSE(selected(board));
  // Held until the guide has gone and the battle runs again, then lifted.
  const Vec2 at = boardMiddle(board);
  host().touchDown(at);
  ASSERT_TRUE(
      runUntil([&] { return screen->getChildByTag(CGameScene::kGuideTag) == nullptr; }, 3.0f));
  frames(3);
  host().touchUp(at);
  frames(2);
  runFor(0.3f);
  EXPECT_FALSE(selected(board)) << "the closing tap reached the board";

  // A jewel picked just before the guide opens (the first one opens by
  // itself during play) is let go: after the guide the frame is not there
  // waiting for a swap the player no longer means.
  pressAndLift(at);
  ASSERT_TRUE(selected(board));
  ASSERT_TRUE(tap(4001));  // the guide's button
  ASSERT_NE(nullptr, screen->getChildByTag(CGameScene::kGuideTag));
  EXPECT_FALSE(selected(board));
  runFor(1.0f);
  pressAndLift(Vec2(320, 180));
  ASSERT_TRUE(
      runUntil([&] { return screen->getChildByTag(CGameScene::kGuideTag) == nullptr; }, 3.0f));
  frames(3);
  EXPECT_FALSE(selected(board));
  EXPECT_FALSE(board->m_pSelectedFrame && board->m_pSelectedFrame->isVisible());
}

// The challenge's clock starts with the battle: the opening dialog, however
// long it is read, takes none of its seconds.
TEST_F(ClosingTap, TheChallengeClockWaitsForTheDialog) {
  launch();
  engine::SettingsStore::instance().setBool(CGameScene::kFightGuideKey, true);
  CSingleton<CStageService>::g_pSingleton->setGameMode(ITEM_MODE_CHALLENGE);
  ASSERT_TRUE(show(CreateBattleScene(ITEM_MODE_CHALLENGE)));
  auto* screen = current<CChallengeScene>();
  ASSERT_NE(nullptr, screen);
  const float full = screen->remainTime();
  ASSERT_GT(full, 10);
  runFor(8.0f);  // a line stays up to 10 s without a tap
  ASSERT_NE(nullptr, screen->getChildByTag(CGameScene::kDialogTag));
  EXPECT_FLOAT_EQ(full, screen->remainTime()) << "the clock ran during the dialog";
  for (int i = 0; i < 20 && screen->getChildByTag(CGameScene::kDialogTag); ++i)
    pressAndLift(Vec2(320, 480));
  ASSERT_EQ(nullptr, screen->getChildByTag(CGameScene::kDialogTag));
  runFor(2.0f);
  EXPECT_NEAR(full - 2.0f, screen->remainTime(), 0.2f) << "the clock runs with the battle";
}

}  // namespace
