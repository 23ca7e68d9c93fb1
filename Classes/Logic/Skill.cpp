/*
 * Builds a skill from its table row, launches its bullets and runs its cool-down timer. Fire
 * neither tests nor starts the cool-down; update merely counts down whatever value the owner has
 * put in m_fCurCoolDown.
 */
#include "Skill.h"

#include "Bullet.h"
#include "GameTables.h"
#include "Notify.h"
#include "SoundHelper.h"
#include "engine/log.h"
#include "engine/node_graph.h"

CSkill::CSkill() = default;
CSkill::~CSkill() = default;

bool CSkill::Build(int skillID) {
  auto* table = static_cast<CFlexiExcelTable*>(GetSkillTable());
  int row = table->FindLn(0, skillID);
  if (row < 0) {
    ENGINE_LOGE("Can't find skill id(%d) in table.", skillID);
    return false;
  }
  table->Get(row, CSkillTable::CoolDown, m_fCoolDownTime, 0.0f);
  table->Get(row, CSkillTable::CostMP, m_fCostMP, 0.0f);
  table->Get(row, CSkillTable::SoundID, m_nSoundID, -1);
  table->Get(row, CSkillTable::BulletID1, m_arrBulletID[0], -1);
  table->Get(row, CSkillTable::BulletID2, m_arrBulletID[1], -1);
  table->Get(row, CSkillTable::GroupID, m_nGroupID, -1);
  table->Get(row, CSkillTable::Level, m_nLevel, -1);
  table->Get(row, CSkillTable::CanRebound, m_nCanRebound, -1);
  const std::string* icon = table->GetStringFieldValue(row, CSkillTable::IconGraphFile);
  // The icon is optional: a graph that fails to load is logged and the skill is still built.
  if (icon && !icon->empty()) {
    engine::NodeGraphResult graph = engine::NodeGraphReader::load(*icon);
    if (graph)
      m_pIconNode = graph.root.get();
    else
      engine::logAssert(nullptr, "SkillManager", "Build", 56);
  }
  return true;
}

bool CSkill::Fire(uint32_t ownerCRID, const engine::Vec2& startWorld, uint32_t targetCRID) {
  if (m_nSoundID != -1) PlaySoundEffect(m_nSoundID);
  CBulletManager* layer = CSingleton<CBulletManager>::g_pSingleton;
  for (int id : m_arrBulletID) {
    // An empty bullet slot is skipped, so a skill can use either slot alone.
    if (id == -1) continue;
    if (!layer) {
      ENGINE_LOGW("Skill %d fired bullet %d without a projectile layer", m_nID, id);
      continue;
    }
    layer->FireBullet(id, ownerCRID, startWorld, targetCRID);
  }
  return true;
}

void CSkill::update(float dt) {
  // Leaving early once the timer has run out keeps the event to one per cool-down: from 0.5 with
  // steps of 0.3 it goes to 0.2, then -0.1 and posts, then returns here.
  if (m_fCurCoolDown <= 0) return;
  m_fCurCoolDown -= dt;
  if (m_fCurCoolDown <= 0) {
    GameEvents::PostSkillCoolDown(this);
  }
}
