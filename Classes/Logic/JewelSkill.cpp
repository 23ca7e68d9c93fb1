/*
 * Builds the two erase skills into a list, finds them again by ID and fires them with the holder's
 * own CRID as the source.
 */
#include "JewelSkill.h"

bool CJewelSkill::init() {
  BuildSkill({ERASE_SKILL_MAGIC, ERASE_SKILL_COIN});
  return true;
}

bool CJewelSkill::BuildSkill(const std::vector<int>& skillIDs) {
  // Sized up front with empty pointers, so slot i belongs to skillIDs[i]; GetJewelSkill therefore
  // tests a slot before reading its ID.
  m_vecSkill.assign(skillIDs.size(), TRefCountPtr<CSkill>());
  for (size_t i = 0; i < skillIDs.size(); ++i) {
    m_vecSkill[i] = CSkill::CreateInstance(skillIDs[i]);
    if (!m_vecSkill[i]) return false;
  }
  return true;
}

TRefCountPtr<CSkill> CJewelSkill::GetJewelSkill(int skillID) const {
  for (const auto& s : m_vecSkill)
    if (s && s->m_nID == skillID) return s;
  return TRefCountPtr<CSkill>();
}

bool CJewelSkill::UseJewelSkill(uint32_t targetCRID, const engine::Vec2& startWorld,
                                ENUM_ERASE_SKILL_ID id) {
  TRefCountPtr<CSkill> skill = GetJewelSkill(id);
  if (!skill) return false;
  return skill->Fire(m_dwCRID, startWorld, targetCRID);
}
