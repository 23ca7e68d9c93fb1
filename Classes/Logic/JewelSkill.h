// The jewel-skill holder: owns the skills that erased jewels fire (mana to
// the mana circle, coins to the coin counter) and carries the jewel buffers
// (33-35) that turn an erased count into damage, mana and coins.
//
// Lifetimes: owned by CBattle; its skills by TRefCountPtr.
#pragma once

#include <vector>

#include "Skill.h"
#include "SkillTarget.h"

// Skill IDs of the skill table.
enum ENUM_ERASE_SKILL_ID {
  ERASE_SKILL_MAGIC = 31,  // erased magic (coloured) jewels
  ERASE_SKILL_COIN = 32,   // erased coin jewels
};

class CJewelSkill : public CSkillTarget {
 public:
  // Builds skills 31 and 32; always true.
  virtual bool init();
  virtual void release() {}
  // Stops at the first skill that cannot be made (later slots stay empty).
  bool BuildSkill(const std::vector<int>& skillIDs);
  // Null when the holder has no skill with that ID.
  TRefCountPtr<CSkill> GetJewelSkill(int skillID) const;
  // Fires that skill from the holder; false when it holds none.
  bool UseJewelSkill(uint32_t targetCRID, const engine::Vec2& startWorld, ENUM_ERASE_SKILL_ID id);

  std::vector<TRefCountPtr<CSkill>> m_vecSkill;
};
