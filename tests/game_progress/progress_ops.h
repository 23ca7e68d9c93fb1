// A long, repeatable sequence of progress operations over the fixture story,
// shared by the crash writer (which runs it until it is killed) and the crash
// test (which runs it in-process to know the record after every whole
// operation), and the snapshot of every record key the sequence can touch.
#pragma once

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GlobalConfig.h"
#include "PlayerAttrib.h"
#include "PlayerEntity.h"
#include "StageService.h"
#include "engine/settings_store.h"

namespace progresstest {

// The services the operations use, made as the launch makes them.
class ProgressRun {
 public:
  explicit ProgressRun(unsigned seed) : rng_(seed) {
    config_.setPlayerHp(300);
    config_.setPlayerMaxMp(100);
    config_.setPlayerAttack(20);
    config_.setPlayerCoin(500);
    config_.setPlayerDiamond(7);
    config_.setDefaultSkillId(1);
  }
  ~ProgressRun() {
    delete attrib_;
    g_playerAttribute = nullptr;
  }

  // Operation i; operations 0 and 1 are the launch's: the first record, then
  // the attributes loading it (which learn and equip the default skill).
  void Step(int i) {
    if (i == 0) {
      entity_.init();
      return;
    }
    if (i == 1) {
      attrib_ = new CPlayerAttrib;
      g_playerAttribute = attrib_;
      attrib_->init(&config_);
      return;
    }
    engine::SettingsStore& s = engine::SettingsStore::instance();
    int op = Pick(0, 114);
    if (op < 40) {  // win an open stage at an open difficulty
      int c = Pick(1, std::max(1, entity_.getChapterCount(1)));
      int open = std::max(1, entity_.getStageCount(c, 1));
      int stage = stage_.getStageID(c, Pick(0, open - 1));
      int d = Pick(1, std::max(1, entity_.getStageDifficuty(c, stage)));
      stage_.m_eMode = ITEM_MODE_STORY;
      stage_.m_nChapterID = c;
      stage_.m_nStageID = stage;
      stage_.m_nDifficulty = d;
      stage_.m_nStageInfoID = stage + d - 1;
      entity_.gameSuccessUpdatePlayerInfo();
    } else if (op < 55) {
      attrib_->setItemMap(Pick(101, 107), Pick(1, 9));
    } else if (op < 60) {
      attrib_->delItem(Pick(101, 107));
    } else if (op < 70) {
      attrib_->setEquipMap(Pick(1, 5));
    } else if (op < 80) {
      static const int skills[] = {5, 6, 7, 8, 9, 10, 11, 12};
      attrib_->AddCanUsedSkill(skills[Pick(0, 7)]);
    } else if (op < 90) {
      attrib_->MoneyIncome(Pick(1, 2), Pick(-50, 200));
    } else if (op < 95) {
      int kind = Pick(0, 2);
      entity_.setPlayerEquipedEquipInfo(kind, Pick(0, 1) ? Pick(1, 5) : -1);
    } else if (op >= 100) {
      // The screens' compound writes, each one batch as the screens write them.
      engine::SettingsStore::Batch batch;
      if (op < 105) {  // a won stage's reward with its coins
        if (Pick(0, 1))
          attrib_->AddCanUsedSkill(Pick(5, 12));
        else
          attrib_->setEquipMap(Pick(1, 5));
        attrib_->MoneyIncome(MONEY_COIN, Pick(10, 300));
      } else if (op < 110) {  // a piece bought with diamonds
        attrib_->setEquipMap(Pick(1, 5));
        attrib_->MoneyCost(MONEY_DIAMOND, Pick(1, 5));
      } else {  // an endless run's prizes and coins
        for (int n = Pick(1, 4); n > 0; --n) {
          const int prize = Pick(0, 1) ? Pick(1, 5) : Pick(101, 107);
          if (prize <= 100)
            attrib_->setEquipMap(prize);
          else
            attrib_->setItemMap(prize, attrib_->getItemCount(prize) + Pick(1, 3));
        }
        attrib_->MoneyIncome(MONEY_COIN, Pick(0, 400));
      }
    } else {
      const std::vector<int>& learned = attrib_->m_vecCanUseSkill;
      int skill = learned[static_cast<size_t>(Pick(0, static_cast<int>(learned.size()) - 1))];
      if (Pick(0, 1))
        attrib_->delEquipedSkill(ITEM_MODE_STORY, skill);
      else if (s.getInt("equipedSkillCount") < 3 &&
               std::count(attrib_->m_vecEquipedSkill.begin(), attrib_->m_vecEquipedSkill.end(),
                          skill) == 0)
        attrib_->addEquipedSkill(ITEM_MODE_STORY, skill);
    }
  }

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  std::mt19937 rng_;
  CGlobalConfig config_;
  CStageService stage_;
  CPlayerEntity entity_;
  CPlayerAttrib* attrib_ = nullptr;
};

// Every key the sequence can write, with its type and value ("-" when absent).
inline std::string Snapshot(const engine::SettingsStore& s) {
  std::vector<std::string> keys = {
      "initXml",          "playerCoin",        "playerDiamond", "chapterCount", "chapterID",
      "stageID",          "rwsxGuide",         "itemGuide",     "fightGuide",   "itemTypeCount",
      "canUseSkillCount", "equipedSkillCount", "equipCount"};
  for (int c = 1; c <= 3; ++c) {
    keys.push_back(CPlayerEntity::StageCountKey(c));
    for (int stage : {110, 120, 130, 210, 220, 310}) {
      keys.push_back(CPlayerEntity::DifficultyKey(c, stage));
      keys.push_back(CPlayerEntity::StarKey(c, stage));
    }
  }
  for (int i = 0; i < 12; ++i)
    for (const char* p : {"itemID", "itemCount", "canUseSkillID", "equipedSkillID", "equipID"})
      keys.push_back(p + std::to_string(i));
  for (int k = 0; k < 3; ++k) keys.push_back("equipedEquipType" + std::to_string(k));

  std::string out;
  for (const std::string& k : keys) {
    out += k + "=";
    switch (s.typeOf(k)) {
      case engine::SettingsStore::ValueType::None:
        out += "-";
        break;
      case engine::SettingsStore::ValueType::Bool:
        out += s.getBool(k) ? "true" : "false";
        break;
      case engine::SettingsStore::ValueType::Int:
        out += std::to_string(s.getInt(k));
        break;
      default:
        out += "?" + s.getString(k);
        break;
    }
    out += "\n";
  }
  return out;
}

}  // namespace progresstest
