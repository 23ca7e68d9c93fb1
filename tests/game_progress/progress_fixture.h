// Shared set-up for the progress tests: the fixture tables, a fresh settings
// store in a scratch folder per test, and the configuration and stage service
// the record and attributes read.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GlobalConfig.h"
#include "PlayerAttrib.h"
#include "PlayerEntity.h"
#include "StageService.h"
#include "engine/settings_store.h"
#include "progress_tables.h"
#include "temp_dir.h"

namespace progresstest {

// A fresh store per test, the configuration and the stage service.
class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<testsupport::TempDir>("borrels_progress");
    storePath_ = dir_->file("settings.sqlite");
    engine::SettingsStore::resetForTesting(storePath_);
    EXPECT_TRUE(LoadFixtureTables()) << "fixture tables";
    config_ = std::make_unique<CGlobalConfig>();
    ResetConfig();
    stage_ = std::make_unique<CStageService>();
  }
  void TearDown() override {
    EXPECT_EQ(std::vector<std::string>{}, testsupport::TableLoadFailures())
        << "tables loaded by the test";
    stage_.reset();
    config_.reset();
    engine::SettingsStore::resetForTesting();
    dir_.reset();
  }
  // The configuration's values as the script would give them.
  void ResetConfig() {
    config_->setPlayerHp(300);
    config_->setPlayerMaxMp(100);
    config_->setPlayerAttack(20);
    config_->setPlayerCoin(500);
    config_->setPlayerDiamond(7);
    config_->setDefaultSkillId(1);
    config_->setPlayerDressRes("dress_default.png");
    config_->setPlayerNormalHeadRes("head_default.png");
    config_->setPlayerAttackHeadRes("head_default_a.png");
    config_->setPlayerBeHitHeadRes("head_default_h.png");
  }
  engine::SettingsStore& store() { return engine::SettingsStore::instance(); }
  // Closes and reopens the store file, as a restart would.
  void ReopenStore() { engine::SettingsStore::resetForTesting(storePath_); }

  std::unique_ptr<testsupport::TempDir> dir_;
  std::string storePath_;
  std::unique_ptr<CGlobalConfig> config_;
  std::unique_ptr<CStageService> stage_;
};

// Adds the stored record and the player attributes, made as the launch makes
// them: the record first (writing a first record), then g_playerAttribute.
class PlayerTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    entity_ = std::make_unique<CPlayerEntity>();
    Launch();
  }
  void TearDown() override {
    DropAttrib();
    entity_.reset();
    ProgressTest::TearDown();
  }
  void Launch() {
    entity_->init();
    attrib_ = new CPlayerAttrib;
    g_playerAttribute = attrib_;
    attrib_->init(config_.get());
  }
  // A restart: the attributes and configuration go, the store file is
  // closed and reopened, and the launch runs again.
  void Relaunch() {
    DropAttrib();
    ReopenStore();
    ResetConfig();
    Launch();
  }
  void DropAttrib() {
    delete attrib_;
    attrib_ = nullptr;
    g_playerAttribute = nullptr;
  }
  // Sets the stage service's choice as the selection screens do.
  void Choose(int chapter, int stage, int difficulty) {
    stage_->m_eMode = ITEM_MODE_STORY;
    stage_->m_nChapterID = chapter;
    stage_->m_nStageID = stage;
    stage_->m_nDifficulty = difficulty;
    stage_->m_nStageInfoID = stage + difficulty - 1;
  }
  void Win(int chapter, int stage, int difficulty) {
    Choose(chapter, stage, difficulty);
    entity_->gameSuccessUpdatePlayerInfo();
  }

  std::unique_ptr<CPlayerEntity> entity_;
  CPlayerAttrib* attrib_ = nullptr;
};

}  // namespace progresstest
