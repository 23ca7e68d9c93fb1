/*
 * Runs one fight between a player and an NPC. Setup creates both characters and the jewel skill
 * and starts the mode's music; a frame update then watches hit points, while a separate step makes
 * the NPC attack. Both act only in the running state, which the end of the game leaves before it
 * tells observers the result. The characters and the jewel skill are owned through raw pointers,
 * freed on release or destruction.
 */
#include "Battle.h"

#include "GameApplication.h"
#include "GameTables.h"
#include "GlobalConfig.h"
#include "JewelSkill.h"
#include "Notify.h"
#include "Npc.h"
#include "Player.h"
#include "PlayerAttrib.h"
#include "SoundHelper.h"
#include "StageService.h"
#include "engine/notification_center.h"

namespace {

ENUM_ITEM_MODE_TYPE CurrentMode() {
  // Without a stage service the result is -1, so callers need no null check.
  CStageService* stage = CSingleton<CStageService>::g_pSingleton;
  return stage ? stage->getGameMode() : static_cast<ENUM_ITEM_MODE_TYPE>(-1);
}

// While the target's rebound record is in use, it remembers a reboundable skill.
void RememberForRebound(CCharacter* target, const TRefCountPtr<CSkill>& skill) {
  // A skill that cannot rebound leaves the previously remembered ID in place.
  if (target && skill && target->IsUseReboundAttackSkill() && skill->m_nCanRebound > 0)
    target->m_pRebound->m_nSkillID = skill->m_nID;
}

}  // namespace

CBattle::CBattle() = default;
CBattle::~CBattle() { release(); }

CCharacter* CBattle::getPlayer() const { return m_pPlayer; }
CCharacter* CBattle::getNpc() const { return m_pNpc; }

// Creates only what is missing, so a repeated call keeps the existing characters but requests the
// music again. The game state is not set here.
bool CBattle::init(ENUM_ITEM_MODE_TYPE mode, int, int) {
  if (!m_pNpc) {
    m_pNpc = new CNpc();
    m_pNpc->init();
  }
  if (!m_pPlayer) {
    m_pPlayer = new CPlayer();
    m_pPlayer->init();
  }
  if (!m_pJewelSkill) {
    m_pJewelSkill = new CJewelSkill();
    m_pJewelSkill->init();
  }
  if (CGlobalConfig* config = CSingleton<CGlobalConfig>::g_pSingleton) {
    switch (mode) {
      case ITEM_MODE_STORY:
        playBGMusic(config->getBGStorySoundId(), true);
        break;
      case ITEM_MODE_ENDLESS:
        playBGMusic(config->getBGEndlessSoundId(), true);
        break;
      case ITEM_MODE_CHALLENGE:
        playBGMusic(config->getBGChallengeSoundId(), true);
        break;
      default:
        break;
    }
  }
  return true;
}

// State and result are written before the notification, so observers that read them see a finished
// battle.
void CBattle::gameOver(bool win) {
  m_nGameState = BATTLE_OVER;
  m_bWin = win;
  GameEvents::PostGameEnd(win);
  stopBGMusic(false);
  playBGMusic(kAfterBattleMusicID, true);
}

void CBattle::update(float) {
  // The battle screen calls this only while running; a game already over
  // must not end a second time.
  if (m_nGameState != BATTLE_RUNNING || !m_pNpc || !m_pPlayer) return;
  // The NPC is tested first: if both sides are at 0 HP in the same frame, the player wins.
  if (m_pNpc->m_fHP <= 0) {
    SNotifyPlayerOrNpcDied(m_pNpc->m_dwCRID).SendNofity();
    gameOver(true);
    return;
  }
  if (m_pPlayer->m_fHP <= 0) {
    CStageService* stage = CSingleton<CStageService>::g_pSingleton;
    // With a revive item the state stays running, so this branch repeats on each update until the
    // player's HP is above 0.
    if (stage && g_playerAttribute && stage->isHaveRelifeItem(g_playerAttribute->m_vecUsedItem)) {
      // The battle screen uses the item; the battle goes on.
      SNotifyPlayerOrNpcDied(m_pPlayer->m_dwCRID).SendNofity();
    } else {
      gameOver(false);
    }
  }
}

void CBattle::onDoStep(float) {
  if (m_nGameState != BATTLE_RUNNING || CurrentMode() == ITEM_MODE_CHALLENGE) return;
  if (!m_pNpc || !m_pPlayer) return;
  engine::Vec2 start(0, 0);
  // Without a hit node, shots start from (0, 0).
  if (m_pNpc->m_pHitNode) m_pNpc->GetBulletHitPoint(start);

  TRefCountPtr<CSkill> normal = m_pNpc->m_pNormalSkill;
  if (normal && normal->m_fCurCoolDown <= 0) {
    actionBySkill(m_pNpc->m_dwCRID, normal);
    RememberForRebound(m_pPlayer, normal);
  }
  m_pNpc->NormalAttack(m_pPlayer->m_dwCRID, start);

  for (size_t i = 0; i < m_pNpc->m_vecSkill.size(); ++i) {
    // The counted copy keeps the skill alive while its notifications run, even if the NPC is
    // released meanwhile.
    TRefCountPtr<CSkill> skill = m_pNpc->m_vecSkill[i];
    if (!skill || skill->m_fCurCoolDown > 0) continue;
    // The cooldown restarts before firing, so code reached from Fire already sees the skill as
    // used.
    skill->m_fCurCoolDown = skill->m_fCoolDownTime;
    skill->Fire(m_pNpc->m_dwCRID, start, m_pPlayer->m_dwCRID);
    RememberForRebound(m_pPlayer, skill);
    actionBySkill(m_pNpc->m_dwCRID, skill);
    // A notification observer may have ended or released the battle.
    if (!m_pNpc || !m_pPlayer) return;
  }
}

// An actor that is neither the local player nor the NPC sends nothing.
void CBattle::actionBySkill(uint32_t actorCRID, TRefCountPtr<CSkill> skill) {
  if (!skill || !CanPlayAnimation(skill->m_nID)) return;
  if (actorCRID == gLocalPlayerCRID) {
    SNotifyGameFight(2).SendNofity();
    SNotifyGameFight(1).SendNofity();
  } else if (actorCRID == gNpcCRID) {
    SNotifyGameFight(0).SendNofity();
    SNotifyGameFight(3).SendNofity();
  }
}

void CBattle::playerRelease() {
  if (!m_pPlayer) return;
  m_pPlayer->release();
  delete m_pPlayer;
  m_pPlayer = nullptr;
}

void CBattle::npcRelease() {
  if (!m_pNpc) return;
  m_pNpc->release();
  delete m_pNpc;
  m_pNpc = nullptr;
}

void CBattle::jewelSkillRelease() {
  if (!m_pJewelSkill) return;
  m_pJewelSkill->release();
  delete m_pJewelSkill;
  m_pJewelSkill = nullptr;
}

// Each helper nulls its pointer, so the destructor can follow an explicit release without freeing
// twice.
void CBattle::release() {
  playerRelease();
  npcRelease();
  jewelSkillRelease();
}
