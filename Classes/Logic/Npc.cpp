/*
 * Sets up the monster from the stage service's current NPC ID: health and attack first, then
 * skills through the inherited BuildSkill, then their cool-downs. Buffer callbacks just show or
 * hide the buffer's effect.
 */
#include "Npc.h"

#include "GameTables.h"
#include "StageService.h"
#include "engine/log.h"

bool CNpc::init() {
  CStageService* stage = CSingleton<CStageService>::g_pSingleton;
  // Without a stage service the lookup runs with -1.
  int npcID = stage ? stage->getCurNpcID() : -1;
  CFSDExcelTable* npcs = GetNPCTable();
  int row = npcs->FindLn(0, npcID);
  if (row < 0) {
    ENGINE_LOGE("Can't find NPC (ID = %d) in NPC table.", npcID);
    return false;
  }
  int hp = 0, attack = 0, normal = 0;
  npcs->Get(row, CNPCTable::HP, hp, 0);
  npcs->Get(row, CNPCTable::Attack, attack, 0);
  npcs->Get(row, CNPCTable::SkillID1, normal, 0);
  m_fHP = m_fMaxHP = static_cast<float>(hp);
  m_nAttack = attack + 11;
  // In this column -1 is turned into 0 before BuildSkill sees it; the two optional columns below
  // drop both values instead.
  if (normal == -1) normal = 0;
  std::vector<int> skills;
  for (int column : {CNPCTable::SkillID2, CNPCTable::SkillID3}) {
    int id = -1;
    npcs->Get(row, column, id, -1);
    // An empty cell reads the column's default 0, which names no skill either.
    if (id != -1 && id != 0) skills.push_back(id);
  }

  // The challenge NPC only takes blows.
  if (stage && stage->getGameMode() == ITEM_MODE_CHALLENGE) return true;

  // Has to come before the cool-down lines, which dereference the skills it builds.
  if (!BuildSkill(normal, skills)) return false;
  m_pNormalSkill->m_fCurCoolDown = m_pNormalSkill->m_fCoolDownTime;
  for (auto& s : m_vecSkill) s->m_fCurCoolDown = s->m_fCoolDownTime;
  return true;
}

void CNpc::OnBufferActive(TRefCountPtr<CSkillBuffer> buffer) { ShowBufferEffect(buffer); }
void CNpc::OnBufferDie(TRefCountPtr<CSkillBuffer> buffer) { HideBufferEffect(buffer); }
