/*
 * Settles a finished battle and shows the result. CGameAccounts derives a state from the battle
 * and the stage, and setAccountInfo both draws that state and hands out the stage's reward through
 * rewardSkill or RewardEquipment, so it changes g_playerAttribute as well as the screen. The state
 * it stores later decides where the back button leads. CChallengeAccount has no states: it pays
 * out the collected challenge coins during init and leaves for the mode screen. Both bind their
 * graph's nodes first and grant nothing if a node is missing.
 */
#include "GameAccounts.h"

#include <string>

#include "Battle.h"
#include "GameTables.h"
#include "ModeValues.h"
#include "PlayerAttrib.h"
#include "PlayerEntity.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/settings_store.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"

namespace {

// The three stars take consecutive tags from kStar0Tag, 1002 to 1004, because code reaches them as
// kStar0Tag + i; the back button follows at 1005.
enum {
  kEffectTag = 100,
  kRewardPictureTag = 101,
  kCoinTag = 1001,
  kStar0Tag = 1002,
  kBackTag = 1005,
  kNextTag = 1006,
  kRetryTag = 1007,
  kRewardNameTag = 1008,
  kRewardDescTag = 1009,
  kNewEquipTag = 1010,
  kMenuTag = 2000,
};

constexpr const char* kGraph = "scene/JieSuan.ccbi";
constexpr const char* kChallengeGraph = "scene/JieSuan02.ccbi";
constexpr const char* kNewEquipFrame = "SFJS_DeDaoXinZhuangBei_PIC.png";
constexpr int kMenuPriority = -384;
// Shown when a stage gives nothing.
constexpr const char* kNoRewardName = "Nothing";
constexpr const char* kNoRewardDesc = "No Describe!";

CStageService* Stages() { return CSingleton<CStageService>::g_pSingleton; }

// Returns a borrowed pointer: the local reference ends with the function, and from then on the
// parent's child list keeps the effect alive. Null means that the graph did not load or there was
// no parent, and nothing was added.
engine::Node* AddEffect(engine::Node* parent, const char* file) {
  TRefCountPtr<engine::Node> effect = LoadNodeGraphFromFile(file);
  if (!effect || !parent) return nullptr;
  parent->addChild(effect.get());
  return effect.get();
}

}  // namespace

// ------------------------------------------------------------ CGameAccounts

const SGraphContract& CGameAccounts::GraphContract() {
  // These are the same tags that init binds, so a node added to one has to be added to the other.
  static const SGraphContract contract = {
      "CGameAccounts",
      kGraph,
      {
          {kEffectTag, ENodeKind::Node, "parent of the state's effect"},
          {kRewardPictureTag, ENodeKind::Node, "parent of the reward's picture"},
          {kCoinTag, ENodeKind::Label, "coins"},
          {kStar0Tag, ENodeKind::Sprite, "star 1"},
          {kStar0Tag + 1, ENodeKind::Sprite, "star 2"},
          {kStar0Tag + 2, ENodeKind::Sprite, "star 3"},
          {kBackTag, ENodeKind::MenuItem, "back"},
          {kNextTag, ENodeKind::MenuItem, "next stage"},
          {kRetryTag, ENodeKind::MenuItem, "retry"},
          {kRewardNameTag, ENodeKind::Label, "reward name"},
          {kRewardDescTag, ENodeKind::Label, "reward description"},
          {kNewEquipTag, ENodeKind::Sprite, "new-equipment caption"},
          {kMenuTag, ENodeKind::Menu, "button menu"},
      }};
  return contract;
}

bool CGameAccounts::init() {
  CGraphBinder bind(GraphContract(), AddNodeGraphFromFile(kGraph));
  auto onButton = [this](engine::Ref* s) { menuClickHandle(s); };
  m_pBack = bind.menuItem(kBackTag, onButton);
  m_pNext = bind.menuItem(kNextTag, onButton);
  m_pRetry = bind.menuItem(kRetryTag, onButton);
  m_pCoinLabel = bind.get<engine::Label>(kCoinTag);
  for (int i = 0; i < 3; ++i) m_pStar[i] = bind.get<engine::Sprite>(kStar0Tag + i);
  m_pEffectParent = bind.get<engine::Node>(kEffectTag);
  m_pRewardParent = bind.get<engine::Node>(kRewardPictureTag);
  m_pRewardName = bind.get<engine::Label>(kRewardNameTag);
  m_pRewardDesc = bind.get<engine::Label>(kRewardDescTag);
  m_pNewEquipCaption = bind.get<engine::Sprite>(kNewEquipTag);
  engine::Menu* menu = bind.get<engine::Menu>(kMenuTag);
  CStageService* stages = Stages();
  CPlayerEntity* entity = CSingleton<CPlayerEntity>::g_pSingleton;
  // One check covers all the lookups above, so it has to come before the first use of a bound
  // node. Failing here also means that no reward or coins have been granted yet.
  if (!bind.ok() || !stages || !entity || !g_playerAttribute) return false;
  menu->setTouchPriority(kMenuPriority);
  setKeypadEnabled(true);

  CBattle* battle = CSingleton<CBattle>::g_pSingleton;
  if (!battle) ENGINE_LOGW("CGameAccounts: no battle; showing the stage as lost");
  ENUM_GAME_ACCOUNT_STATE state = GAME_ACCOUNT_LOSE;
  // Without a battle the state stays at its starting value, lost. A win becomes a pass only when
  // the stage service says this is the story's last stage.
  if (battle && battle->isWin())
    state = stages->isLastStageID() ? GAME_ACCOUNT_PASS : GAME_ACCOUNT_WIN;
  const int coins = stages->getStageCoin(stages->m_nStageInfoID);
  const int stars = entity->getStageStarNum(stages->m_nChapterID, stages->m_nStageID);

  // The reward and the coins reach the record together or not at all.
  engine::SettingsStore::Batch batch;
  // The batch lasts until init returns, so setAccountInfo, which grants the reward, and the coin
  // income below must both stay after its declaration.
  setAccountInfo(state, coins, stars);
  g_playerAttribute->MoneyIncome(MONEY_COIN, coins);
  return true;
}

void CGameAccounts::setRewardText(const char* name, const char* desc) {
  m_pRewardName->setString(name ? name : "");
  m_pRewardDesc->setString(desc ? desc : "");
}

// Sets which buttons show, adds the state's effect and, for a won state, grants the reward. Next
// is offered only after a plain win and retry only after a loss; after a pass just the back button
// remains.
void CGameAccounts::setAccountInfo(ENUM_GAME_ACCOUNT_STATE state, int coin, int stars) {
  m_eState = state;
  CStageService* stages = Stages();
  // Without a stage service no reward is looked up, since the block below tests `stages` again;
  // the coins and stars are still drawn from the arguments.
  const int info = stages ? stages->m_nStageInfoID : -1;
  bool reward = false;
  switch (state) {
    case GAME_ACCOUNT_LOSE:
      m_pNext->setVisible(false);
      m_pRetry->setVisible(true);
      AddEffect(m_pEffectParent, "effect/GameLose.ccbi");
      setRewardText(kNoRewardName, kNoRewardDesc);
      break;
    case GAME_ACCOUNT_PASS:
      m_pNext->setVisible(false);
      m_pRetry->setVisible(false);
      AddEffect(m_pEffectParent, "effect/GamePass.ccbi");
      reward = true;
      break;
    case GAME_ACCOUNT_WIN:
      m_pNext->setVisible(true);
      m_pRetry->setVisible(false);
      AddEffect(m_pEffectParent, "effect/GameWin.ccbi");
      reward = true;
      break;
    default:
      break;
  }
  if (reward && stages) {
    const int skill = stages->getStageSkillID(info);
    const int equip = stages->GetRewardEquipID(info);
    // The skill comes first: a stage that names both a skill and a piece of equipment gives only
    // the skill. An ID of -1 means none, and when both are -1 the fixed texts for an empty reward
    // are shown.
    if (skill != -1)
      rewardSkill(skill);
    else if (equip == -1)
      setRewardText(kNoRewardName, kNoRewardDesc);
    else
      RewardEquipment(equip);
  }
  m_pCoinLabel->setString(std::to_string(coin));
  // With 2 stars, the sprites at index 0 and 1 show and index 2 is hidden. A number outside 0 to 3
  // leaves the stars as the graph set them.
  if (stars >= 0 && stars <= 3)
    for (int i = 0; i < 3; ++i) m_pStar[i]->setVisible(i < stars);
}

// Finds the skill's row by its ID in column 0, shows its icon and texts, and adds it to the
// player's usable skills. A refused ID returns before any of that, so neither the screen nor the
// player changes.
void CGameAccounts::rewardSkill(int skillID) {
  auto* skills = static_cast<CFlexiExcelTable*>(GetSkillTable());
  const int row = skills ? skills->FindLn(0, skillID) : -1;
  // The first row is the normal attack, which is never a reward.
  if (row <= 0) {
    ENGINE_LOGW("CGameAccounts: reward skill %d is not a skill to give", skillID);
    return;
  }
  const std::string* icon = skills->GetStringFieldValue(row, CSkillTable::IconGraphFile);
  // The icon is a node graph, not an image, so it is loaded like the state effects; a missing one
  // leaves just the texts.
  if (icon && !icon->empty()) AddEffect(m_pRewardParent, icon->c_str());
  setRewardText(GetSkillName(skillID), GetSkillDescribe(skillID));
  g_playerAttribute->AddCanUsedSkill(skillID);  // a skill already learned stays once
}

bool CGameAccounts::RewardEquipment(int equipID) {
  // Tested before anything is granted, so an ID that has no row never enters the player's
  // equipment.
  if (!GetEquipInfoTable() || GetEquipInfoTable()->FindLn(0, equipID) < 0) {
    ENGINE_LOGW("CGameAccounts: reward equipment %d is not in the equipment table", equipID);
    return false;
  }
  // A piece the player already owns is not given again, nor called new.
  const bool isNew = g_playerAttribute->m_mapEquip.count(equipID) == 0;
  if (isNew) g_playerAttribute->setEquipMap(equipID);
  const char* icon = GetEquipIconRes(static_cast<uint32_t>(equipID));
  if (icon && *icon)
    if (engine::Sprite* picture = engine::Sprite::create(icon)) m_pRewardParent->addChild(picture);
  setRewardText(GetEquipName(static_cast<uint32_t>(equipID)),
                GetEquipInstruction(static_cast<uint32_t>(equipID)));
  // The caption is touched only for a new piece; for one already owned it stays as the graph has
  // it.
  if (isNew) {
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::instance();
    // The sheet is loaded before the frame is asked for by name; if the name is not found, the
    // caption is left alone.
    frames.addSpriteFramesWithFile("SFJS.plist");
    if (engine::SpriteFrame* f = frames.spriteFrameByName(kNewEquipFrame)) {
      m_pNewEquipCaption->setDisplayFrame(f);
      m_pNewEquipCaption->setVisible(true);
    }
  }
  return true;
}

void CGameAccounts::menuClickHandle(engine::Ref* sender) {
  auto* node = dynamic_cast<engine::Node*>(sender);
  if (!node || !Stages()) return;
  switch (node->getTag()) {
    case kNextTag:
      // The stage moves forward before the item screen opens, so the items are chosen for the next
      // stage. Retry opens the same screen without this step and therefore keeps the current one.
      if (CPlayerEntity* entity = CSingleton<CPlayerEntity>::g_pSingleton)
        entity->setNextStageInfo();
      OpenScreen(EScreen::ItemSelect);
      break;
    case kRetryTag:
      OpenScreen(EScreen::ItemSelect);
      break;
    case kBackTag:
      // A loss or a story win returns to the stage screen; a pass, or a win in the endless mode,
      // returns to the mode screen.
      if (m_eState == GAME_ACCOUNT_LOSE) {
        OpenScreen(EScreen::Stage);
      } else if (m_eState == GAME_ACCOUNT_PASS) {
        OpenScreen(EScreen::Mode);
      } else if (m_eState == GAME_ACCOUNT_WIN) {
        if (Stages()->getGameMode() == ITEM_MODE_STORY)
          OpenScreen(EScreen::Stage);
        else if (Stages()->getGameMode() == ITEM_MODE_ENDLESS)
          OpenScreen(EScreen::Mode);
      }
      break;
    default:
      break;
  }
}

// --------------------------------------------------------- CChallengeAccount

const SGraphContract& CChallengeAccount::GraphContract() {
  static const SGraphContract contract = {"CChallengeAccount",
                                          kChallengeGraph,
                                          {
                                              {kEffectTag, ENodeKind::Node, "parent of the effect"},
                                              {kCoinTag, ENodeKind::Label, "coins"},
                                              {kBackTag, ENodeKind::MenuItem, "button"},
                                              {kMenuTag, ENodeKind::Menu, "button menu"},
                                          }};
  return contract;
}

// Binds the nodes, then moves the collected coins into the player's money. The early return comes
// before the coins are read, so a graph that fails to bind leaves them uncollected but not lost.
bool CChallengeAccount::init() {
  CGraphBinder bind(GraphContract(), AddNodeGraphFromFile(kChallengeGraph));
  bind.menuItem(kBackTag, [this](engine::Ref* s) { menuClickHandle(s); });
  engine::Node* effect = bind.get<engine::Node>(kEffectTag);
  engine::Label* coins = bind.get<engine::Label>(kCoinTag);
  engine::Menu* menu = bind.get<engine::Menu>(kMenuTag);
  if (!bind.ok() || !g_playerAttribute) return false;
  AddEffect(effect, "effect/ChallengeWin.ccbi");

  int total = g_playerAttribute->m_nChallengeCoin;
  // Cleared as soon as it is read, so opening the screen a second time does not pay the same coins
  // again.
  g_playerAttribute->m_nChallengeCoin = 0;
  // Doubling happens before the label and the income are set, so both use the same figure: 120
  // collected coins are shown and paid as 240 when the flag is on.
  if (_gold_pd == kFlagOn) total *= 2;
  coins->setString(std::to_string(total));
  g_playerAttribute->MoneyIncome(MONEY_COIN, total);
  m_nGranted = total;

  menu->setTouchPriority(kMenuPriority);
  setKeypadEnabled(true);
  return true;
}

void CChallengeAccount::menuClickHandle(engine::Ref*) { OpenScreen(EScreen::Mode); }
