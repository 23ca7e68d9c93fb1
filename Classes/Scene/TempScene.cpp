/*
 * Draws a random stage row for the next endless battle, shows its level and switches to that
 * battle after a short wait. init stores the row in the stage service and starts the per-frame
 * update, which adds up milliseconds until the stay is over.
 */
#include "TempScene.h"

#include <cstdlib>
#include <string>

#include "GameTables.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "engine/clock.h"
#include "engine/label.h"

namespace {

constexpr const char* kGraph = "scene/TempScene.ccbi";
constexpr int kTextLevel = 721;  // "Level %d"
constexpr int kEndlessRowsPerLevel = 10;
constexpr int kEndlessLevelStep = 100;

std::string LevelText(int level) {
  std::string text = GetString(kTextLevel);
  size_t at = text.find("%d");
  if (at == std::string::npos) return text + " " + std::to_string(level);
  return text.replace(at, 2, std::to_string(level));
}

}  // namespace

const SGraphContract& CTempScene::Contract() {
  static const SGraphContract contract = {
      "CTempScene", kGraph, {{TAG_LEVEL, ENodeKind::Label, "the endless level coming next"}}};
  return contract;
}

bool CTempScene::init() {
  CGraphBinder bind(Contract(), AddNodeGraphFromFile(kGraph));
  engine::Label* level = bind.get<engine::Label>(TAG_LEVEL);
  if (!bind.ok()) return false;

  setKeypadEnabled(true);
  std::srand(static_cast<unsigned>(engine::Clock::now().seconds));
  const int r = std::rand();  // never negative
  if (CStageService* stages = CSingleton<CStageService>::g_pSingleton) {
    // The remainder is 0 to 9, so with a base of 5100 and r = 37 the row is 5107.
    stages->m_nStageInfoID = stages->m_nEndlessBaseID + r % kEndlessRowsPerLevel;
    const int first = CStageService::kFirstEndlessBaseID;
    // A base 200 above the first one gives 200 / 100 + 1, level 3.
    level->setString(LevelText((stages->m_nEndlessBaseID - first) / kEndlessLevelStep + 1));
  }
  m_fElapsed = 0;
  scheduleUpdate();
  return true;
}

void CTempScene::update(float dt) {
  m_fElapsed += dt * 1000;
  if (m_fElapsed > kStayMillis) {
    // Stopped before the switch so that no later frame can open a second battle.
    unscheduleUpdate();
    m_fElapsed = 0;
    ChangeToScene(CreateBattleScene(ITEM_MODE_ENDLESS));
  }
}
