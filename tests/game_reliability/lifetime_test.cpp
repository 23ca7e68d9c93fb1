// Objects of the board and the battle leave when their owner does: battle
// after battle played by the move-finding bot, with board rebuilds on the way,
// no jewel, bullet or effect stays registered or alive once its board or
// battle is gone — without a Lua collection — and the scene-object
// registry's 200-object warning never shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameScene.h"
#include "JewelBot.h"
#include "JewelPanel.h"
#include "SceneObject.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "StoryScene.h"
#include "engine/script_engine.h"
#include "engine/settings_store.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"
#include "screen_fixture.h"

namespace {

using engine::Vec2;

class LifetimeTest : public testsupport::ScreenTest {
 protected:
  static size_t registered() {
    return CSingleton<CSceneObjectManager>::g_pSingleton->GetSceneObjCount();
  }
  using Watch = std::vector<std::shared_ptr<const bool>>;
  // Watches `node` and everything below it.
  static void watchTree(engine::Node* node, Watch& out) {
    out.push_back(node->aliveFlag());
    for (engine::Node* child : node->getChildren()) watchTree(child, out);
  }
  static size_t stillAlive(const Watch& watch) {
    size_t n = 0;
    for (const auto& alive : watch) n += *alive ? 1 : 0;
    return n;
  }
  static void dropUnusedPictures() {
    engine::SpriteFrameCache::instance().removeUnusedSpriteFrames();
    engine::TextureCache::instance().removeUnusedTextures();
  }
  CStoryScene* openFirstStoryBattle() {
    CStageService* stage = CSingleton<CStageService>::g_pSingleton;
    stage->setGameMode(ITEM_MODE_STORY);
    stage->m_nChapterID = stage->getFirstChapterID();
    stage->m_nStageID = stage->getFirstStageID(stage->m_nChapterID);
    stage->m_nDifficulty = 1;
    stage->m_nStageInfoID = stage->m_nStageID;
    if (!show(CreateBattleScene(ITEM_MODE_STORY))) return nullptr;
    CStoryScene* screen = current<CStoryScene>();
    for (int i = 0; screen && i < 20 && screen->getChildByTag(CGameScene::kDialogTag); ++i)
      tapAt(Vec2(320, 480));
    return screen && screen->jewelPanel() ? screen : nullptr;
  }
  // The bot plays for about `seconds` of game time (less if the game ends).
  void playWithBot(CGameScene* screen, float seconds) {
    for (float played = 0; played < seconds && screen->jewelPanel();) {
      SJewelMove move;
      if (CJewelBot::FindMove(*screen->jewelPanel(), move)) {
        CJewelBot(screen->jewelPanel()).PlayMove(host(), move);
        played += 6 / 60.0f;
      }
      runFor(0.5f);
      played += 0.5f;
    }
  }
};

TEST_F(LifetimeTest, BoardsAndBattlesLeaveWithTheirOwners) {
  testsupport::LogCapture log;
  launch();
  engine::SettingsStore::instance().setBool(CGameScene::kFightGuideKey, true);
  ASSERT_TRUE(show(engine::Scene::create()));
  settle();
  engine::ScriptEngine* lua = engine::ScriptEngine::current();
  lua->collectGarbage();
  dropUnusedPictures();
  const long liveBefore = engine::Ref::liveCount();
  const size_t registeredBefore = registered();

  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("battle " + std::to_string(round + 1));
    Watch battle;
    {
      CStoryScene* screen = openFirstStoryBattle();
      ASSERT_NE(nullptr, screen);
      runFor(2.0f);
      for (int rebuild = 0; rebuild < 3 && screen->jewelPanel(); ++rebuild) {
        playWithBot(screen, 8.0f);
        CJewelPanel* board = screen->jewelPanel();
        if (!board) break;
        // A rebuild swaps every jewel for a new one at once: the old ones,
        // handed to the board script for their bounce, leave with it.
        Watch jewels;
        for (auto& jewel : board->m_pJewels)
          if (jewel) watchTree(jewel.get(), jewels);
        const size_t before = registered();
        ASSERT_TRUE(board->JewelPanelReset());
        EXPECT_EQ(0u, stillAlive(jewels)) << "jewels of the old board live on";
        EXPECT_EQ(before, registered()) << "jewels of the old board stay registered";
      }
      playWithBot(screen, 4.0f);
      // Everything of the fight as it is now: board, jewels, bullets in
      // flight, effects, fighters.
      watchTree(screen, battle);
    }
    ASSERT_TRUE(show(engine::Scene::create()));
    settle();
    EXPECT_EQ(0u, stillAlive(battle)) << "objects of the left battle live on";
    EXPECT_EQ(registeredBefore, registered());
  }
  // What is left is what Lua made (the bounce actions), which goes with its
  // next collection.
  lua->collectGarbage();
  dropUnusedPictures();
  EXPECT_EQ(0u, lua->ownedObjects());
  EXPECT_EQ(liveBefore, engine::Ref::liveCount());
  EXPECT_FALSE(log.contains("function:RegisterSceneObj")) << "the registry warned";
}

}  // namespace
