// The two battle-screen slots bullets can fly to: the coin counter and the MP
// bar. Each is a skill target whose hit point is its marker node's origin.
//
// Lifetimes: owned by the battle screen; the marker node is held by reference.
#pragma once

#include "SkillTarget.h"
#include "TRefCountPtr.h"
#include "engine/node.h"

class CCoinSlot : public CSkillTarget {
 public:
  bool GetBulletHitPoint(engine::Vec2& pt) override;
  TRefCountPtr<engine::Node> m_pNode;
};

class CMagicSlot : public CSkillTarget {
 public:
  bool GetBulletHitPoint(engine::Vec2& pt) override;
  TRefCountPtr<engine::Node> m_pNode;
};
