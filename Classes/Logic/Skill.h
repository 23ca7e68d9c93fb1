// Skills: a row of the skill table (cool-down, MP cost, sound, up to two
// bullets). Firing launches the bullets through the projectile layer; the
// owner checks and spends cool-down and MP, and calls update every frame.
//
// Lifetimes: owned by the character or holder that uses it (TRefCountPtr);
// the icon graph is held by the skill.
#pragma once

#include <cstdint>

#include "ObjectFromTableRow.h"
#include "TRefCountPtr.h"
#include "engine/geometry.h"
#include "engine/node.h"

class CSkill : public CObjectFromTableRow<CSkill, int, engine::Ref> {
 public:
  CSkill();
  ~CSkill() override;

  bool Build(int skillID);
  // Plays the sound and fires the bullets; always true.
  bool Fire(uint32_t ownerCRID, const engine::Vec2& startWorld, uint32_t targetCRID);
  // Counts the cool-down down and posts "Event_Game_Skill_CoolDown" once it runs out.
  virtual void update(float dt);

  float m_fCoolDownTime = 0;
  float m_fCostMP = 0;
  int m_nSoundID = -1;
  int m_arrBulletID[2] = {-1, -1};
  float m_fCurCoolDown = -1.0f;  // ready while 0 or less
  TRefCountPtr<engine::Node> m_pIconNode;
  int m_nGroupID = -1;
  int m_nLevel = 0;
  int m_nCanRebound = 0;
};
