// Battles over the game's own compiled tables and configuration: every stage's
// monster builds with its skills, and a player who does nothing loses the
// first story battle in a few minutes (the monster's blows go through damage
// accounting, so its attack value counts).
#include <gtest/gtest.h>

#include <memory>

#include "Battle.h"
#include "Bullet.h"
#include "GameTables.h"
#include "GlobalConfig.h"
#include "JewelSkill.h"
#include "Notify.h"
#include "Npc.h"
#include "Player.h"
#include "PlayerAttrib.h"
#include "StageService.h"
#include "battle_globals.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/layer.h"
#include "engine/notification_center.h"
#include "engine/script_engine.h"
#include "engine_test_env.h"
#include "shipped_tables.h"

namespace {

// The fixture sets up the services that a battle reaches through globals, over the tables loaded
// by the base class. It has no battle screen, so a test that needs blows to land must add the hit
// nodes, the projectile layer and the HP observer itself.
class ShippedBattle : public testsupport::ShippedTablesTest {
 protected:
  void SetUp() override {
    ShippedTablesTest::SetUp();
    // A fatal failure in the base set-up returns only from that function, so it has to be checked
    // here before anything uses the tables.
    if (HasFatalFailure()) return;
    script = std::make_unique<engine::ScriptEngine>();
    // The configuration is a Lua script, so a current script engine has to be in place before
    // config->init.
    engine::ScriptEngine::setCurrent(script.get());
    config = std::make_unique<CGlobalConfig>();
    ASSERT_TRUE(config->init("GlobalConfig.lua"));
    stage = std::make_unique<CStageService>();
    attrib = std::make_unique<CPlayerAttrib>();
    g_playerAttribute = attrib.get();
    battle = std::make_unique<CBattle>();
    scene = engine::Scene::create();
    engine::Director::instance().runWithScene(scene);
    frame(0);
  }
  void TearDown() override {
    // Only a test that made a projectile layer has one to detach; for the others the pointer is
    // still null.
    if (bullets) bullets->removeFromParent();
    bullets = nullptr;
    // The battle goes first, while the attributes, stage and configuration it works with still
    // exist. The global pointer is cleared before its object is freed.
    battle.reset();
    g_playerAttribute = nullptr;
    attrib.reset();
    stage.reset();
    config.reset();
    engine::ScriptEngine::setCurrent(nullptr);
    script.reset();
    engine::NotificationCenter::instance().purge();
    ShippedTablesTest::TearDown();
    engine::AutoreleasePool::current().clear();
  }

  testsupport::BattleGlobals globals;
  std::unique_ptr<engine::ScriptEngine> script;
  std::unique_ptr<CGlobalConfig> config;
  std::unique_ptr<CStageService> stage;
  std::unique_ptr<CPlayerAttrib> attrib;
  std::unique_ptr<CBattle> battle;
  TRefCountPtr<CBulletManager> bullets;
  engine::Scene* scene = nullptr;
};

// init takes no arguments: the monster is chosen by the stage ID and mode set on the stage service
// just before, so both must be set for each row.
TEST_F(ShippedBattle, EveryStageMonsterBuildsWithItsSkills) {
  CFSDExcelTable* stages = GetStageInfoTable();
  int checked = 0;
  for (uint32_t row = 0; row < stages->GetItemCount(); ++row) {
    int id = -1, chapter = 0;
    stages->Get(static_cast<int>(row), CStageInfoTable::ID, id, -1);
    // The fallback is 0, not -1, so a chapter that cannot be read is checked as a story stage,
    // under the stricter rules.
    stages->Get(static_cast<int>(row), CStageInfoTable::ChapterID, chapter, 0);
    stage->m_nStageInfoID = id;
    // The challenge stage (no chapter) has a monster that only takes blows.
    bool challenge = chapter == -1;
    stage->m_eMode = challenge ? ITEM_MODE_CHALLENGE : ITEM_MODE_STORY;
    CNpc npc;
    EXPECT_TRUE(npc.init()) << "stage " << id;
    EXPECT_GT(npc.m_fHP, 0) << "stage " << id;
    if (challenge) {
      EXPECT_FALSE(npc.m_pNormalSkill) << "stage " << id;
    } else {
      // This must be a fatal check because the next line dereferences the skill. A failure here
      // ends the whole loop.
      ASSERT_TRUE(npc.m_pNormalSkill) << "stage " << id;
      EXPECT_EQ(0, npc.m_pNormalSkill->m_fCostMP) << "an NPC has no mana; stage " << id;
      for (const auto& s : npc.m_vecSkill) EXPECT_TRUE(s) << "stage " << id;
    }
    ++checked;
  }
  // Without this an empty stage table would pass with nothing checked.
  EXPECT_GT(checked, 0);
}

TEST_F(ShippedBattle, IdlePlayerLosesTheFirstStoryBattle) {
  stage->m_eMode = ITEM_MODE_STORY;
  stage->m_nStageInfoID = 110;  // chapter 1, stage 1, difficulty 1
  attrib->m_vecEquipedSkill = {config->getDefaultSkillId()};
  ASSERT_TRUE(battle->init(ITEM_MODE_STORY));
  battle->gameReady();
  CPlayer* player = battle->m_pPlayer;
  CNpc* npc = battle->m_pNpc;
  ASSERT_TRUE(player->Build(attrib.get(), ITEM_MODE_STORY));
  // The battle screen's part: hit nodes, the projectile layer, the CRIDs and
  // applying HP changes.
  engine::Layer* screen = engine::Layer::create();
  scene->addChild(screen);
  attrib->m_pBattleLayer = screen;
  engine::Node* playerNode = engine::Node::create();
  playerNode->setPosition(engine::Vec2(160, 300));
  engine::Node* npcNode = engine::Node::create();
  npcNode->setPosition(engine::Vec2(480, 800));
  screen->addChild(playerNode);
  screen->addChild(npcNode);
  player->m_pHitNode = playerNode;
  npc->m_pHitNode = npcNode;
  // The member keeps a reference besides the screen's, so that TearDown can detach the layer.
  bullets = CBulletManager::CreateInstance();
  screen->addChild(bullets.get());
  gLocalPlayerCRID = player->m_dwCRID;
  gNpcCRID = npc->m_dwCRID;
  gLocalPlayerMaxHP = player->m_fMaxHP;
  // Blows only post their damage. Without this observer the player's HP would never fall and the
  // loop below would run to its limit.
  engine::NotificationCenter::instance().addObserver(
      this, SNotifyModifyHP::kName, [](engine::Ref* o) {
        auto* p = static_cast<SNotifyModifyHP*>(o);
        if (auto* c = FindSceneObj<CCharacter>(p->m_dwCRID)) c->ModifyHP(p->m_fValue);
      });
  battle->gameStart();
  const float dt = 1.0f / 30;
  int seconds = 0;
  // The limit of 900 seconds stops a battle that never ends from hanging the test; the BATTLE_OVER
  // check then fails.
  while (battle->getGameState() == CBattle::BATTLE_RUNNING && seconds < 900) {
    for (int f = 0; f < 30 && battle->getGameState() == CBattle::BATTLE_RUNNING; ++f) {
      // Bullets move first, then the characters run their buffers, and the battle looks for the
      // fallen last, so it judges the HP left by this frame's blows.
      frame(dt);
      player->update(dt);
      npc->update(dt);
      battle->getJewelSkill()->update(dt);
      battle->update(dt);
    }
    // A second cut short by the end of the battle still counts as a whole one, and the step after
    // it finds the battle over and fires nothing.
    ++seconds;
    battle->onDoStep(1.0f);
  }
  EXPECT_EQ(CBattle::BATTLE_OVER, battle->getGameState());
  EXPECT_FALSE(battle->isWin());
  // The player never attacked, so the monster must still have its full HP.
  EXPECT_EQ(npc->m_fMaxHP, npc->m_fHP);
  RecordProperty("idle_seconds", seconds);
  // Long enough to learn the board, short enough that idling is no way to play.
  EXPECT_GE(seconds, 90);
  EXPECT_LE(seconds, 240);
  engine::NotificationCenter::instance().removeAllObservers(this);
}

}  // namespace
