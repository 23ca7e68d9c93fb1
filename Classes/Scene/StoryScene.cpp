#include "StoryScene.h"

#include <cstdlib>

#include "Battle.h"
#include "GameDialog.h"
#include "JewelPanel.h"
#include "Npc.h"
#include "Player.h"
#include "PlayerAttrib.h"
#include "PlayerEntity.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/settings_store.h"

namespace {
constexpr int kBoardCells = 64;
}

bool CStoryScene::initBattle() {
  CBattle* battle = CSingleton<CBattle>::g_pSingleton;
  CStageService* stage = CSingleton<CStageService>::g_pSingleton;
  if (!battle || !stage) return false;
  if (stage->m_nStageInfoID < 0) {
    // Without a chosen stage the battle would have no monster and its win
    // would store progress for no stage: play the story's first stage.
    ENGINE_LOGW("story battle: no stage chosen; playing the first stage");
    stage->chooseFirstStoryStage();
  }
  // The battle logic reads the mode from the stage service (a challenge
  // monster has no skills); this screen is that mode's battle.
  if (CStageService* modes = CSingleton<CStageService>::g_pSingleton)
    modes->setGameMode(ITEM_MODE_STORY);
  battle->init(ITEM_MODE_STORY, stage->m_nChapterID);
  battle->gameReady();
  if (!battle->m_pPlayer || !battle->m_pPlayer->Build(g_playerAttribute, ITEM_MODE_STORY)) {
    ENGINE_LOGE("Create player failed!");
    return false;
  }
  return true;
}

bool CStoryScene::onInitDialog() {
  addStageDialog(DIALOG_EVENT_OPEN);
  return getChildByTag(kDialogTag) != nullptr;
}

void CStoryScene::OnRecvGameStart() {
  CStageService* stage = CSingleton<CStageService>::g_pSingleton;
  CBattle* battle = CSingleton<CBattle>::g_pSingleton;
  if (stage && g_playerAttribute) {
    const std::vector<int> used = g_playerAttribute->m_vecUsedItem;  // a copy: items leave the list
    for (int item : used) {
      switch (stage->getItemEffectID(item)) {
        case ITEM_EFFECT_NPC_SLOWER:
          if (CNpc* n = battle ? battle->m_pNpc : nullptr) {
            if (n->m_pNormalSkill)
              n->m_pNormalSkill->m_fCurCoolDown =
                  n->m_pNormalSkill->m_fCoolDownTime + kSlowerSeconds;
            for (auto& s : n->m_vecSkill)
              if (s) s->m_fCurCoolDown = s->m_fCoolDownTime + kSlowerSeconds;
          }
          g_playerAttribute->delUsedItemID(item);
          break;
        case ITEM_EFFECT_MAGIC_BOX:
          srand48(static_cast<long>(engine::Clock::now().seconds));
          gMagicRandomPos = static_cast<int32_t>(lrand48() % kBoardCells);
          g_playerAttribute->delUsedItemID(item);
          break;
        default:
          break;
      }
    }
  }
  CGameScene::OnRecvGameStart();
}

void CStoryScene::OnRecvGameEnd(bool playerWon) {
  CGameScene::OnRecvGameEnd(playerWon);
  if (playerWon)
    addStageDialog(DIALOG_EVENT_CLOSE);
  else
    OpenScreen(EScreen::GameAccounts);
}

void CStoryScene::OnRecvGameDialog(int dialogEvent) {
  CGameScene::OnRecvGameDialog(dialogEvent);
  if (dialogEvent != DIALOG_EVENT_CLOSE) return;
  // The progress and the result screen's coins and reward are one write.
  engine::SettingsStore::Batch batch;
  if (CPlayerEntity* entity = CSingleton<CPlayerEntity>::g_pSingleton)
    entity->gameSuccessUpdatePlayerInfo();
  if (CStageService* stage = CSingleton<CStageService>::g_pSingleton) stage->isLastStageID();
  OpenScreen(EScreen::GameAccounts);
}

void CStoryScene::onExit() {
  if (CBattle* battle = CSingleton<CBattle>::g_pSingleton) battle->release();
  CGameScene::onExit();
}
