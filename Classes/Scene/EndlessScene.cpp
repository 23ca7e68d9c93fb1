/*
 * Runs one battle of an endless run and the steps that follow it. initBattle fits the stage to the
 * run's level and builds the player. A win is settled in OnRecvGameEnd and then passes through
 * playItemAnimation, dropAnimaCallback and itemAnimaCallback, a chain in which each step waits for
 * its timeline, or moves on at once when it has nothing to play, until EndlessPause opens. The
 * level base kept in CStageService links one battle to the next, and onExit decides whether it
 * survives.
 */
#include "EndlessScene.h"

#include <cstdlib>

#include "Battle.h"
#include "GameDialog.h"
#include "ModeValues.h"
#include "Player.h"
#include "PlayerAttrib.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "engine/animation_manager.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/node_graph.h"
#include "engine/sprite.h"

namespace {

constexpr int kEndlessMode = 2;  // _gold_mos for the endless mode
constexpr int kCardIconTag = 100;
constexpr int kCardCountTag = 1000;
constexpr int kBoxHolderTag = 115;
constexpr int kDropIconTag = 1084;
constexpr int kDropCountTag = 1085;

// Calls `done` when the graph's running timeline completes, or at once when
// nothing runs (a graph without timelines must not stall the ending).
void WhenTimelineEnds(const engine::NodeGraphResult& graph, std::function<void()> done) {
  engine::AnimationManager* manager = graph.animationManager.get();
  if (manager && manager->isRunning()) {
    manager->setAnimationCompletedCallback([manager, done] {
      manager->setAnimationCompletedCallback(nullptr);
      done();
    });
    return;
  }
  done();
}

}  // namespace

bool CEndlessScene::init() {
  if (!CGameScene::init()) return false;
  updateItemCount();
  return true;
}

bool CEndlessScene::initBattle() {
  CBattle* battle = CSingleton<CBattle>::g_pSingleton;
  if (!battle) return false;
  if (CStageService* stage = CSingleton<CStageService>::g_pSingleton) {
    const int base = stage->m_nEndlessBaseID;
    // A level owns ten consecutive rows: with a base of 500, stages 500 to 509 pass, while 499 or
    // 510 is replaced by 500.
    if (stage->m_nStageInfoID < base || stage->m_nStageInfoID >= base + kRowsPerLevel) {
      // The run's stage is one of its level's rows; without one, its first.
      ENGINE_LOGW("endless battle: stage %d is not of the run's level %d; playing %d",
                  stage->m_nStageInfoID, base, base);
      stage->m_nStageInfoID = base;
    }
  }
  // The battle logic reads the mode from the stage service (a challenge
  // monster has no skills); this screen is that mode's battle.
  if (CStageService* modes = CSingleton<CStageService>::g_pSingleton)
    modes->setGameMode(ITEM_MODE_ENDLESS);
  battle->init(ITEM_MODE_ENDLESS, -1);
  battle->gameReady();
  // Checked only after battle->init; without a player, or when Build refuses the attributes, there
  // is no battle to run and the screen reports failure.
  if (!battle->m_pPlayer || !battle->m_pPlayer->Build(g_playerAttribute, ITEM_MODE_ENDLESS)) {
    ENGINE_LOGE("Create player failed!");
    return false;
  }
  return true;
}

bool CEndlessScene::onInitDialog() {
  // Success is read back from the child list: the dialog counts as opened only if a child with
  // kDialogTag is there afterwards.
  addStageDialog(DIALOG_EVENT_OPEN);
  return getChildByTag(kDialogTag) != nullptr;
}

void CEndlessScene::updateItemCount() {
  if (auto* icon = dynamic_cast<engine::Sprite*>(FindNodeByTag(m_pRootNode, kDropIconTag)))
    icon->setVisible(true);
  if (auto* count = dynamic_cast<engine::Label*>(FindNodeByTag(m_pRootNode, kDropCountTag)))
    count->setString(std::to_string(worinima));
}

void CEndlessScene::OnRecvGameEnd(bool playerWon) {
  CGameScene::OnRecvGameEnd(playerWon);
  if (!playerWon) {
    // A loss grants nothing here and never starts the prize chain.
    OpenScreen(EScreen::RandomItem);
    return;
  }
  CStageService* stage = CSingleton<CStageService>::g_pSingleton;
  if (!stage || !g_playerAttribute) return;
  const int box = stage->getDropBoxID(stage->m_nStageInfoID);
  std::vector<int> prize = stage->getRandomItemInfo(box);
  // The list holds the prize ID and then its count; an absent entry becomes -1, and a prize ID of
  // -1 is never stored.
  const int prizeID = prize.size() > 0 ? prize[0] : -1;
  const int count = prize.size() > 1 ? prize[1] : -1;
  bool keep = true;
  if (_gold_mos == kEndlessMode) {
    m_nDropRoll = static_cast<int32_t>(lrand48() % 100);
    // The roll is 0 to 99 and the comparison is strict, so a sum of 30 keeps the prize on rolls 0
    // to 29, and a sum of 100 or more keeps it on any roll.
    keep = m_nDropRoll < jiv_cs + jiv_ten + jiv_tunt;
    worinima += 1;
  }
  if (keep && prizeID != -1) g_playerAttribute->m_mmapDropItem.insert({prizeID, count});
  g_playerAttribute->m_nEndlessCoin += stage->getStageCoin(stage->m_nStageInfoID);
  updateItemCount();
  playItemAnimation(prizeID, count);
}

void CEndlessScene::playItemAnimation(int prizeID, int count) {
  engine::NodeGraphResult card = engine::NodeGraphReader::load(kCardGraph);
  if (!card) {
    ENGINE_LOGW("endless: the prize card \"%s\" could not be shown", kCardGraph);
    // A card that fails to load must not break the chain: the next step is called directly, or the
    // run would never reach EndlessPause.
    dropAnimaCallback();
    return;
  }
  // The raw pointer stays valid after `card` goes out of scope because addChild makes the node the
  // screen's child; dropAnimaCallback removes it and clears the pointer.
  m_pCardNode = card.root.get();
  m_pCardNode->ignoreAnchorPointForPosition(true);
  m_pCardNode->setPosition(engine::Vec2(0, 0));
  addChild(m_pCardNode, 1000);
  CStageService* stage = CSingleton<CStageService>::g_pSingleton;
  if (engine::Node* slot = FindNodeByTag(m_pCardNode, kCardIconTag)) {
    std::string icon = stage && prizeID != -1 ? stage->getDropItemIconRes(prizeID) : std::string();
    if (!icon.empty())
      if (engine::Sprite* picture = engine::Sprite::create(icon)) {
        const engine::Size box = slot->getContentSize();
        picture->setPosition(engine::Vec2(box.width / 2, box.height / 2));
        slot->addChild(picture);
      }
  }
  if (auto* label = dynamic_cast<engine::Label*>(FindNodeByTag(m_pCardNode, kCardCountTag)))
    label->setString(std::to_string(count));
  WhenTimelineEnds(card, [this] { dropAnimaCallback(); });
}

void CEndlessScene::dropAnimaCallback() {
  if (m_pCardNode) {
    m_pCardNode->removeFromParentAndCleanup(true);
    m_pCardNode = nullptr;
  }
  engine::Node* holder = FindNodeByTag(m_pRootNode, kBoxHolderTag);
  engine::NodeGraphResult box =
      holder ? engine::NodeGraphReader::load(kBoxOpenGraph) : engine::NodeGraphResult{};
  // A missing holder and an unreadable graph both leave `box` empty, and the chain goes on without
  // the opening box.
  if (!box) {
    ENGINE_LOGW("endless: the opening box \"%s\" could not be shown", kBoxOpenGraph);
    itemAnimaCallback();
    return;
  }
  m_pBoxOpenNode = box.root.get();
  holder->addChild(m_pBoxOpenNode);
  WhenTimelineEnds(box, [this] { itemAnimaCallback(); });
}

void CEndlessScene::itemAnimaCallback() {
  if (m_pBoxOpenNode) {
    m_pBoxOpenNode->removeFromParentAndCleanup(true);
    m_pBoxOpenNode = nullptr;
  }
  // From base 500 the next level starts at 600. A stage ID still at 503 then lies outside 600 to
  // 609, so the next initBattle moves it to 600.
  if (CStageService* stage = CSingleton<CStageService>::g_pSingleton)
    stage->m_nEndlessBaseID += kBaseIDStep;
  OpenScreen(EScreen::EndlessPause);
}

void CEndlessScene::OnRecvGameDialog(int dialogEvent) {
  CGameScene::OnRecvGameDialog(dialogEvent);
  removeChildByTag(kDialogTag, true);
  // The end of the opening dialog only removes it, and the battle goes on; the end of the closing
  // one also leaves the screen.
  if (dialogEvent == DIALOG_EVENT_CLOSE) OpenScreen(EScreen::EndlessPause);
}

void CEndlessScene::onExit() {
  // Read before the base exit; the battle's state is what this battle left.
  const bool won = battleWon();
  CGameScene::onExit();
  CBattle* battle = CSingleton<CBattle>::g_pSingleton;
  if (!battle) return;
  if (won) {
    // The player goes on to the next battle of the run.
    battle->npcRelease();
    battle->jewelSkillRelease();
  } else {
    battle->release();
    if (CStageService* stage = CSingleton<CStageService>::g_pSingleton)
      stage->m_nEndlessBaseID = CStageService::kFirstEndlessBaseID;
  }
}
