// The monster of the current stage: HP, attack and up to three skills from
// its NPC-table row. Its skills start with a full cool-down so that it does
// not strike at once; in challenge mode it has no skills at all.
//
// Lifetimes: owned by CBattle.
#pragma once

#include "Character.h"

class CNpc : public CCharacter {
 public:
  bool init() override;
  void release() override {}
  void OnBufferActive(TRefCountPtr<CSkillBuffer> buffer) override;
  void OnBufferDie(TRefCountPtr<CSkillBuffer> buffer) override;

  // Clocks the battle screen keeps for the NPC; the battle logic does not read them.
  void setFAttackElapse(float v) { m_fFAttackElapse = v; }
  float getFAttackElapse() const { return m_fFAttackElapse; }
  void setNAttackElapse(int v) { m_nNAttackElapse = v; }
  int getNAttackElapse() const { return m_nNAttackElapse; }

  float m_fFAttackElapse = 0;
  int m_nNAttackElapse = 0;
};
