// The launch makes the stage service, the record and the attributes from the
// shipped data: a first launch writes the first record and the attributes
// load it; a second launch loads what the player had; teardown clears them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "Battle.h"
#include "GameApplication.h"
#include "GlobalConfig.h"
#include "PlayerAttrib.h"
#include "PlayerEntity.h"
#include "SceneObject.h"
#include "StageService.h"
#include "engine/audio_engine.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/settings_store.h"
#include "engine_test_env.h"
#include "temp_dir.h"

namespace {

// Runs two application launches against one settings file in a scratch folder, with silent audio
// in place of a real engine. The first launch's coins and first stage are kept in locals, the
// application is destroyed, and the store is reopened on the same path. The second launch must
// then show the same values, which ties them to the file and not to objects left in memory.
class LaunchServices : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::SettingsStore::resetForTesting(dir_.file("settings.sqlite"));
    engine::AudioEngine::setInstance(std::make_unique<engine::SilentAudioEngine>());
  }
  void TearDown() override {
    EngineTest::TearDown();
    engine::AudioEngine::setInstance(nullptr);
    // Moves the store off the scratch file while dir_ still exists, since members are destroyed
    // only after TearDown returns.
    engine::SettingsStore::resetForTesting();
    engine::FileUtils::instance().setSearchPaths({});
  }
  testsupport::TempDir dir_{"borrels_launch_services"};
};

TEST_F(LaunchServices, FirstAndLaterLaunch) {
  int firstStage = -1, coins = -1;
  {
    // The inner scope ends the application's life, so the null checks after it see what its
    // destructor left.
    CGameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    CStageService* stage = CSingleton<CStageService>::g_pSingleton;
    CPlayerEntity* entity = CSingleton<CPlayerEntity>::g_pSingleton;
    ASSERT_NE(nullptr, stage);
    ASSERT_NE(nullptr, entity);
    ASSERT_NE(nullptr, g_playerAttribute);
    EXPECT_NE(nullptr, CSingleton<CSceneObjectManager>::g_pSingleton);
    EXPECT_NE(nullptr, CSingleton<CBattle>::g_pSingleton);
    EXPECT_EQ(-1, stage->m_nChapterID);
    EXPECT_EQ(CStageService::kFirstEndlessBaseID, stage->m_nEndlessBaseID);
    EXPECT_TRUE(engine::SettingsStore::instance().getBool("initXml"));
    // Taken from the loaded tables, so the expected stage follows the shipped data and is not a
    // fixed ID.
    firstStage = stage->getFirstStageID(stage->getFirstChapterID());
    EXPECT_GT(firstStage, 0);
    EXPECT_EQ(firstStage, entity->getCurStageID());
    EXPECT_EQ(1, entity->getStageDifficuty(stage->getFirstChapterID(), firstStage));
    CGlobalConfig* config = app.getGlobalConfig();
    EXPECT_EQ(config->getPlayerCoin(), g_playerAttribute->m_nCoin);
    EXPECT_EQ(std::vector<int>{config->getDefaultSkillId()}, g_playerAttribute->m_vecEquipedSkill);
    // Moves the balance 25 away from the configured starting coins, so a second launch that wrote
    // a fresh first record would fail the later comparison.
    g_playerAttribute->MoneyIncome(MONEY_COIN, 25);
    coins = g_playerAttribute->m_nCoin;
  }
  EXPECT_EQ(nullptr, CSingleton<CStageService>::g_pSingleton);
  EXPECT_EQ(nullptr, CSingleton<CPlayerEntity>::g_pSingleton);
  EXPECT_EQ(nullptr, CSingleton<CSceneObjectManager>::g_pSingleton);
  EXPECT_EQ(nullptr, CSingleton<CBattle>::g_pSingleton);
  EXPECT_EQ(nullptr, g_playerAttribute);

  engine::SettingsStore::resetForTesting(dir_.file("settings.sqlite"));
  {
    CGameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    ASSERT_NE(nullptr, g_playerAttribute);
    EXPECT_EQ(coins, g_playerAttribute->m_nCoin);
    EXPECT_EQ(firstStage, CSingleton<CPlayerEntity>::g_pSingleton->getCurStageID());
  }
}

}  // namespace

// Until the menus exist the first screen offers the practice board.
