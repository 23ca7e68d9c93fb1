/*
 * Runs the timed challenge battle on top of the ordinary battle screen. Erased jewels raise a
 * process value, which sets the buff level, and the level is copied to the player's coin
 * multiplier, the level display and a timer. The update loop counts down the clock and, once per
 * whole second, lets the value decay and the timer run. When the timer is used up, value and level
 * fall back to the start. The level, the value, the bar and the multiplier must be changed
 * together, or the screen and the coins disagree.
 */
#include "ChallengeScene.h"

#include "Battle.h"
#include "GameDialog.h"
#include "GameTables.h"
#include "GlobalConfig.h"
#include "JewelPanel.h"
#include "Player.h"
#include "PlayerAttrib.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "engine/action.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/node_graph.h"
#include "engine/progress_timer.h"
#include "engine/sprite.h"

namespace {

// The tags must match the nodes in the battle and bar graphs; a node that is not found leaves its
// part of the display out.
constexpr int kBarHolderTag = 130;
constexpr int kBarPictureTag = 1090;
constexpr int kTimeLabelTag = 1070;
constexpr int kBuffLevelTag = 1081;
constexpr float kRunnerStart = -320;
constexpr float kRunnerStep = 32;
constexpr int kUrgentPulseTag = 0x71c;

}  // namespace

CChallengeScene::CChallengeScene() { InitBasicData(); }

// Copies the balance numbers once, so a later change to the configuration does not reach a running
// challenge. Without a configuration they keep their zeros.
void CChallengeScene::InitBasicData() {
  if (CGlobalConfig* config = CSingleton<CGlobalConfig>::g_pSingleton) {
    m_nBuffDurationLevel2 = config->GetChallengeBuffDurationLevel2();
    m_nBuffDurationLevel3 = config->GetChallengeBuffDurationLevel3();
    m_nBuffDurationLevel4 = config->GetChallengeBuffDurationLevel4();
    m_nBuffDurationLevel5 = config->GetChallengeBuffDurationLevel5();
    m_nProcessValueReduceTime = config->GetProcessValueReduceTime();
    m_nIncreaseValueErased4Jewel = config->GetIncreaseValueErased4Jewel();
    m_nIncreaseValueErased5Jewel = config->GetIncreaseValueErased5Jewel();
    m_fRemainTime = static_cast<float>(config->GetChallengeTime());
  }
  // Puts the multiplier back to the starting level, 1, so that a value left by an earlier battle
  // does not carry over.
  if (g_playerAttribute) g_playerAttribute->m_nCoinMultiple = m_nBuffLevel;
}

bool CChallengeScene::init() {
  // The base class has to succeed first, because the bar is hung on nodes found under m_pRootNode.
  if (!CGameScene::init()) return false;
  SetJewelBoxUnvisible();
  InitChallengeBuffBar();
  UpdateChallengeBuffLevel(m_nBuffLevel);
  return true;
}

bool CChallengeScene::initBattle() {
  CBattle* battle = CSingleton<CBattle>::g_pSingleton;
  CStageService* stage = CSingleton<CStageService>::g_pSingleton;
  if (!battle || !stage) return false;
  // The challenge's row is the stage-info row that belongs to no chapter.
  CFSDExcelTable* rows = GetStageInfoTable();
  // Stays -1 if the scan finds no row. An empty chapter cell reads as 0, so only a cell that
  // really holds -1 matches, and the first such row wins.
  int id = -1;
  for (int r = 0; rows && r < static_cast<int>(rows->GetItemCount()); ++r) {
    int chapter = 0;
    rows->Get(r, CStageInfoTable::ChapterID, chapter, 0);
    if (chapter != -1) continue;
    rows->Get(r, CStageInfoTable::ID, id, -1);
    break;
  }
  stage->m_nChapterID = -1;
  stage->m_nStageID = id;
  stage->m_nStageInfoID = id;
  // The battle logic reads the mode from the stage service (a challenge
  // monster has no skills); this screen is that mode's battle.
  if (CStageService* modes = CSingleton<CStageService>::g_pSingleton)
    modes->setGameMode(ITEM_MODE_CHALLENGE);
  // The stage fields and the mode are written before this call so that the battle starts from the
  // challenge's row and not from the last story stage.
  battle->init(ITEM_MODE_CHALLENGE, -1);
  battle->gameReady();
  if (!battle->m_pPlayer || !battle->m_pPlayer->Build(g_playerAttribute, ITEM_MODE_CHALLENGE)) {
    ENGINE_LOGE("Create player failed!");
    return false;
  }
  return true;
}

// The answer depends on whether a dialog child now exists, so a dialog that could not be added
// reports false.
bool CChallengeScene::onInitDialog() {
  addStageDialog(DIALOG_EVENT_OPEN);
  return getChildByTag(kDialogTag) != nullptr;
}

void CChallengeScene::InitChallengeBuffBar() {
  // The buff level reads above the board as the bar does.
  if (engine::Node* level = FindNodeByTag(m_pRootNode, kBuffLevelTag))
    if (level->getParent()) level->getParent()->reorderChild(level, m_nBoardZOrder + 100);
  engine::Node* holder = FindNodeByTag(m_pRootNode, kBarHolderTag);
  if (!holder) return;
  if (holder->getParent()) holder->getParent()->reorderChild(holder, m_nBoardZOrder + 100);
  engine::NodeGraphResult bar = engine::NodeGraphReader::load(kBuffBarGraph);
  if (bar) {
    // The raw pointer outlives the load result only because the holder takes the node as a child
    // on the next line.
    m_pBuffBarNode = bar.root.get();
    holder->addChild(m_pBuffBarNode);
  } else {
    ENGINE_LOGW("challenge: the process bar \"%s\" could not be shown", kBuffBarGraph);
  }
  engine::NodeGraphResult runner = engine::NodeGraphReader::load(kRunnerGraph);
  if (runner) {
    m_pRunner = runner.root.get();
    // The order of 100 keeps the runner in front of the progress bar, which is added later without
    // an order of its own.
    holder->addChild(m_pRunner, 100);
    m_pRunner->setPositionX(kRunnerStart);
  }
  auto* picture = m_pBuffBarNode
                      ? dynamic_cast<engine::Sprite*>(FindNodeByTag(m_pBuffBarNode, kBarPictureTag))
                      : nullptr;
  if (picture) {
    // The sprite serves only as the source for the progress timer, which takes over its place,
    // anchor and scale; left visible, it would show a full bar behind it.
    picture->setVisible(false);
    m_pBuffBar = engine::ProgressTimer::create(picture);
    if (m_pBuffBar) {
      m_pBuffBar->setType(engine::ProgressTimer::Type::Bar);
      // Midpoint x 0 and change rate (1, 0) make the bar grow from its left edge, in width only.
      m_pBuffBar->setMidpoint(engine::Vec2(0, 0.5f));
      m_pBuffBar->setBarChangeRate(engine::Vec2(1, 0));
      m_pBuffBar->setAnchorPoint(picture->getAnchorPoint());
      engine::Node* from = picture->getParent();
      // The picture's position is relative to its own parent, while the timer hangs under the
      // holder, so it is converted through world space.
      m_pBuffBar->setPosition(
          holder->convertToNodeSpace(from->convertToWorldSpace(picture->getPosition())));
      m_pBuffBar->setScale(picture->getScaleX(), picture->getScaleY());
      m_pBuffBar->setPercentage(0);
      holder->addChild(m_pBuffBar);
    }
  }
}

void CChallengeScene::update(float dt) {
  CBattle* battle = CSingleton<CBattle>::g_pSingleton;
  const bool running = battle && battle->getGameState() == CBattle::BATTLE_RUNNING;
  if (running) {
    m_fRemainTime -= dt;
    const int whole = static_cast<int>(m_fRemainTime);
    UpdateGameLimitTime(whole < 0 ? 0 : whole);
    // True once each time the whole seconds drop, for example when 59.01 becomes 58.99.
    // m_nRemainSeconds starts at 0, so the first frame only records the time and triggers nothing.
    if (whole < m_nRemainSeconds) {
      ReduceProcessValue();
      UpdateBuffTimer();
    }
    m_nRemainSeconds = whole;
    // The flag lets this run once; without it every frame would start another endless beat.
    if (!m_bUrgent && m_fRemainTime <= kUrgentSeconds) {
      // The last seconds: the clock turns red and beats.
      m_bUrgent = true;
      if (auto* label = dynamic_cast<engine::Label*>(FindNodeByTag(m_pRootNode, kTimeLabelTag))) {
        label->setColor(engine::Color3B(255, 70, 50));
        engine::Action* beat = engine::RepeatForever::create(engine::Sequence::createTwo(
            engine::ScaleTo::create(0.25f, 1.25f), engine::ScaleTo::create(0.25f, 1.0f)));
        beat->setTag(kUrgentPulseTag);
        label->runAction(beat);
      }
    }
    // Running out the clock is the challenge's win.
    if (m_fRemainTime < 0.001f) battle->gameOver(true);
  }
  // Runs in every battle state, so the base screen keeps updating while the challenge clock stands
  // still.
  CGameScene::update(dt);
}

void CChallengeScene::OnRecvJewelErased(const SJewelErasedInfo& info) {
  CGameScene::OnRecvJewelErased(info);
  ErasedCaculate(info);
}

// Adds the jewels erased, with an extra amount for four or five, then a combo bonus. A swap on a
// resting board starts the combo at 0. Three jewels there add 3, a following chain of three adds 3
// + 1, and the next 3 + 2. A swap made while the board moves gets the current combo as bonus
// without raising it. Before the first swap chains raise the combo but earn no bonus.
void CChallengeScene::ErasedCaculate(const SJewelErasedInfo& info) {
  const int n = static_cast<int>(info.m_vecPoints.size());
  if (n == 4)
    m_nProcessValue += m_nIncreaseValueErased4Jewel + 4;
  else if (n == 5)
    m_nProcessValue += m_nIncreaseValueErased5Jewel + 5;
  else if (n >= 1 && n <= 3)
    m_nProcessValue += n;

  int c = 0;
  bool bonus = true;
  if (info.m_bSwap) {
    m_bNoSwapYet = false;
    CJewelPanel* board = jewelPanel();
    if (board && board->m_bStaticAtSwap) {
      m_nCombo = 0;
      bonus = false;
    } else {
      c = m_nCombo;
    }
  } else {
    m_nCombo += 1;
    c = m_nCombo;
  }
  if (bonus && c > 0 && !m_bNoSwapYet) m_nProcessValue += c;
  UpdateChallengeBuffBar();
  UpdateBuffLevel();
}

void CChallengeScene::UpdateChallengeBuffBar() {
  // Only the part above the last level boundary is shown. A value of 47 gives x = 7, a bar at 35
  // percent and the runner at 32 * 7 - 320 = -96.
  const int x = m_nProcessValue % kValuePerLevel;
  if (m_pBuffBar) m_pBuffBar->setPercentage(static_cast<float>(x) / kValuePerLevel * 100.0f);
  if (m_pRunner) m_pRunner->setPositionX(kRunnerStep * static_cast<float>(x) + kRunnerStart);
}

void CChallengeScene::UpdateBuffLevel() {
  // 0 to 19 is level 1 and 47 is level 3; from 80 on it stays at 5, though the value itself keeps
  // growing.
  int level = m_nProcessValue / kValuePerLevel + 1;
  if (level > kMaxLevel) level = kMaxLevel;
  // The timer restarts only when the level changes, so erasures within a level do not lengthen the
  // buff.
  if (level == m_nBuffLevel) return;
  m_nBuffLevel = level;
  // Must follow the assignment above, because SetBuffTimer picks the duration by m_nBuffLevel.
  SetBuffTimer();
  if (g_playerAttribute) g_playerAttribute->m_nCoinMultiple = level;
  UpdateChallengeBuffLevel(level);
}

void CChallengeScene::SetBuffTimer() {
  switch (m_nBuffLevel) {
    case 2:
      m_nBuffTimer = m_nBuffDurationLevel2;
      break;
    case 3:
      m_nBuffTimer = m_nBuffDurationLevel3;
      break;
    case 4:
      m_nBuffTimer = m_nBuffDurationLevel4;
      break;
    case 5:
      m_nBuffTimer = m_nBuffDurationLevel5;
      break;
    default:
      m_nBuffTimer = 0;
      break;
  }
}

void CChallengeScene::UpdateBuffTimer() {
  if (m_nBuffLevel < 2 || m_nBuffLevel > kMaxLevel) return;
  // Tested before counting down, so a timer of 3 goes to 2, 1 and 0 and the buff ends on the
  // fourth tick. Everything gained is lost then, not just one level.
  if (m_nBuffTimer <= 0) {
    m_nBuffLevel = 1;
    if (g_playerAttribute) g_playerAttribute->m_nCoinMultiple = 1;
    m_nProcessValue = 0;
    UpdateChallengeBuffLevel(m_nBuffLevel);
    UpdateChallengeBuffBar();
  } else {
    m_nBuffTimer -= 1;
  }
}

void CChallengeScene::ReduceProcessValue() {
  // Stops at 0, 20, 40 and so on, so decay alone never costs a level: 41 falls to 40 and stays
  // there.
  if (m_nProcessValue % kValuePerLevel == 0) return;
  // The counter runs from 1 up to the configured time: with 3, every third tick takes one point.
  // It stands still while the value rests on a boundary.
  if (m_nReduceCounter == m_nProcessValueReduceTime) {
    m_nProcessValue -= 1;
    m_nReduceCounter = 1;
    UpdateChallengeBuffBar();
  } else {
    m_nReduceCounter += 1;
  }
}

void CChallengeScene::OnRecvGameEnd(bool playerWon) {
  // No event tip in this mode; the board stops taking moves.
  if (CJewelPanel* board = jewelPanel()) board->setTouchEnabled(false);
  // Only a win leads to the result screen from here; a loss opens nothing in this method.
  if (playerWon) OpenScreen(EScreen::ChallengeAccount);
}

void CChallengeScene::OnRecvGameDialog(int dialogEvent) {
  CGameScene::OnRecvGameDialog(dialogEvent);
  removeChildByTag(kDialogTag, true);
}

void CChallengeScene::onExit() {
  // The battle is released while this screen is still whole, before the base class takes it down.
  if (CBattle* battle = CSingleton<CBattle>::g_pSingleton) battle->release();
  CGameScene::onExit();
}
