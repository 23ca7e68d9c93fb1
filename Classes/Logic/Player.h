// The player's character: HP, MP and attack from the global configuration
// (which already includes the worn equipment), the normal attack (skill 1)
// and the equipped skills of the player's attributes. Shows its buffers'
// effects on the battle screen.
//
// Lifetimes: owned by CBattle; the attributes are borrowed (they live for
// the whole process).
#pragma once

#include "Character.h"
#include "Item.h"

class CPlayerAttrib;

class CPlayer : public CCharacter {
 public:
  // The player's normal attack, fired from every erased skull.
  static constexpr int kNormalSkillID = 1;

  bool init() override;
  void release() override {}
  // Builds the skills once: a player already built keeps its skills and
  // cool-downs (an endless run goes on with the same player).
  virtual bool Build(CPlayerAttrib* attrib, ENUM_ITEM_MODE_TYPE mode);
  void OnBufferActive(TRefCountPtr<CSkillBuffer> buffer) override;
  void OnBufferDie(TRefCountPtr<CSkillBuffer> buffer) override;

  CPlayerAttrib* m_pAttrib = nullptr;  // borrowed; null until built
};
