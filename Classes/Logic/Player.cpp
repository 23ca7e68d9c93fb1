/*
 * Gives the player character its starting values and skills in two separate steps: init copies
 * numbers from the global configuration, and Build later takes the skills from the player's
 * attributes.
 */
#include "Player.h"

#include "GlobalConfig.h"
#include "PlayerAttrib.h"
#include "engine/log.h"

bool CPlayer::init() {
  CGlobalConfig* config = CSingleton<CGlobalConfig>::g_pSingleton;
  if (!config) {
    ENGINE_LOGE("CPlayer::init: no global configuration, the player keeps its empty values");
    return true;
  }
  // HP starts full, while MP starts at its own configured value, apart from its maximum.
  m_fHP = m_fMaxHP = static_cast<float>(config->getPlayerHp());
  m_fMP = static_cast<float>(config->getPlayerMp());
  m_fMaxMP = static_cast<float>(config->getPlayerMaxMp());
  m_nAttack = config->getPlayerAttack() - 5;
  return true;
}

bool CPlayer::Build(CPlayerAttrib* attrib, ENUM_ITEM_MODE_TYPE) {
  // The attributes pointer doubles as the mark that Build has already run.
  if (m_pAttrib) return true;
  if (!ENGINE_ASSERT(attrib != nullptr, "CPlayer::Build: no player attributes")) return false;
  m_pAttrib = attrib;
  return BuildSkill(kNormalSkillID, attrib->m_vecEquipedSkill);
}

void CPlayer::OnBufferActive(TRefCountPtr<CSkillBuffer> buffer) { ShowBufferEffect(buffer); }
void CPlayer::OnBufferDie(TRefCountPtr<CSkillBuffer> buffer) { HideBufferEffect(buffer); }
