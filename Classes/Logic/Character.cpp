/*
 * Runs a fighter's side of the battle: it ticks cool-downs, pays for and fires the normal attack,
 * keeps HP and MP in range and shows buffer effects. BuildSkill has to create the normal skill
 * before NormalAttack can fire. A rebound record is set by a buffer action, used up by damage and
 * freed here.
 */
#include "Character.h"

#include <algorithm>

#include "Bullet.h"
#include "EffectObject.h"
#include "GameApplication.h"
#include "PlayerAttrib.h"
#include "engine/layer.h"
#include "engine/log.h"

CCharacter::CCharacter() = default;
CCharacter::~CCharacter() { delete m_pRebound; }

bool CCharacter::GetBulletHitPoint(engine::Vec2& pt) {
  if (!m_pHitNode) {
    engine::logAssert(nullptr, "Character", "GetBulletHitPoint", 86);
    return false;
  }
  pt = m_pHitNode->convertToWorldSpace(engine::Vec2(0, 0));
  return true;
}

void CCharacter::update(float dt) {
  CSkillTarget::update(dt);
  for (auto& s : m_vecSkill)
    if (s) s->update(dt);
  if (m_pNormalSkill) m_pNormalSkill->update(dt);
}

// HP 90 of 100 with +20 stops at 100, and with -120 stops at 0.
void CCharacter::ModifyHP(float delta) { m_fHP = std::clamp(m_fHP + delta, 0.0f, m_fMaxHP); }
void CCharacter::ModifyMP(float delta) { m_fMP = std::clamp(m_fMP + delta, 0.0f, m_fMaxMP); }

bool CCharacter::BuildSkill(int normalSkillID, const std::vector<int>& skillIDs) {
  // Null entries come first, so after a failure the unbuilt places stay null and update skips
  // them.
  m_vecSkill.assign(skillIDs.size(), TRefCountPtr<CSkill>());
  for (size_t i = 0; i < skillIDs.size(); ++i) {
    m_vecSkill[i] = CSkill::CreateInstance(skillIDs[i]);
    if (!m_vecSkill[i]) return false;
  }
  m_pNormalSkill = CSkill::CreateInstance(normalSkillID);
  if (!m_pNormalSkill) {
    ENGINE_LOGE("Failed create normal attack skill (%d)", normalSkillID);
    return false;
  }
  return true;
}

bool CCharacter::NormalAttack(uint32_t targetCRID, const engine::Vec2& startWorld) {
  if (!m_pNormalSkill) return false;
  if (m_pNormalSkill->m_fCostMP > m_fMP) {
    engine::logAssert(nullptr, "Character", "NormalAttack", 65);
    return false;
  }
  if (m_pNormalSkill->m_fCurCoolDown > 0) return false;
  // Cost and cool-down are settled once the checks have passed and before the shot, so a refused
  // attack costs nothing.
  m_fMP -= m_pNormalSkill->m_fCostMP;
  m_pNormalSkill->m_fCurCoolDown = m_pNormalSkill->m_fCoolDownTime;
  m_pNormalSkill->Fire(m_dwCRID, startWorld, targetCRID);
  return true;
}

bool CCharacter::IsUseReboundAttackSkill() {
  if (!m_pRebound) return false;
  if (m_pRebound->m_nCount > 0) return true;
  delete m_pRebound;
  m_pRebound = nullptr;
  return false;
}

void CCharacter::SetReboundAttackData(CReboundAttackData* data) {
  // Setting the current record again must not free it and then keep the dead pointer.
  if (data == m_pRebound) return;
  delete m_pRebound;
  m_pRebound = data;
}

void CCharacter::ShowBufferEffect(const TRefCountPtr<CSkillBuffer>& buffer) {
  if (!buffer) return;
  TRefCountPtr<CEffectObject> effect = buffer->GetActiveEffect();
  if (!effect) return;
  engine::Node* layer = g_playerAttribute ? g_playerAttribute->m_pBattleLayer : nullptr;
  if (!layer) return;  // no battle screen to show it on
  engine::Vec2 world;
  // Rebound effects are placed at the hit point; others keep the position they already have.
  bool placed = IsReboundBuffer(buffer->m_nID) && GetBulletHitPoint(world);
  // A node has one parent at a time, so a replayed effect leaves its old one before addChild.
  if (effect->getParent()) effect->removeFromParentAndCleanup(false);
  if (placed) effect->setPosition(layer->convertToNodeSpace(world));
  effect->Play();
  layer->addChild(effect.get());
}

void CCharacter::HideBufferEffect(const TRefCountPtr<CSkillBuffer>& buffer) {
  if (!buffer) return;
  TRefCountPtr<CEffectObject> effect = buffer->GetActiveEffect();
  if (!effect || !effect->getParent()) return;
  // Taken off at once, without waiting for an animation to end.
  if (IsReboundBuffer(buffer->m_nID)) {
    effect->removeFromParent();
    return;
  }
  // Other effects end with their own animation; the projectile layer takes
  // them off once they have, so finished effects do not pile up on the screen.
  if (CBulletManager* bullets = CSingleton<CBulletManager>::g_pSingleton)
    bullets->AddEffectObject(effect);
}
