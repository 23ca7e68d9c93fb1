// The two battle characters' common part: HP, MP, attack, the gains that
// buffers set, skills and an optional rebound record. The player and the NPC
// derive from it and supply init and release.
//
// Lifetimes: the battle owns its characters; a character owns its skills
// (TRefCountPtr) and its rebound record; the hit node is held by reference.
#pragma once

#include <vector>

#include "BufferAction.h"
#include "Skill.h"
#include "SkillTarget.h"
#include "TRefCountPtr.h"
#include "engine/node.h"

class CCharacter : public CSkillTarget {
 public:
  CCharacter();
  ~CCharacter() override;

  bool GetBulletHitPoint(engine::Vec2& pt) override;
  // Buffers first, then the skills' cool-downs.
  void update(float dt) override;
  virtual bool init() = 0;
  virtual void release() = 0;

  // Clamped to 0 .. maximum.
  void ModifyHP(float delta);
  void ModifyMP(float delta);
  bool BuildSkill(int normalSkillID, const std::vector<int>& skillIDs);
  bool NormalAttack(uint32_t targetCRID, const engine::Vec2& startWorld);
  // True while the rebound record has rebounds left; a used-up record is freed here.
  bool IsUseReboundAttackSkill();
  // Takes ownership; frees any earlier record.
  void SetReboundAttackData(CReboundAttackData* data);

  float m_fMaxHP = 0;
  float m_fHP = 0;
  float m_fMaxMP = 0;
  float m_fMP = 0;
  int m_nAttack = -1;
  std::vector<TRefCountPtr<CSkill>> m_vecSkill;
  TRefCountPtr<CSkill> m_pNormalSkill;
  TRefCountPtr<engine::Node> m_pHitNode;
  CReboundAttackData* m_pRebound = nullptr;  // owned
  float m_fMPGain = 0;
  float m_fAttackGain = 0;

  // The rebound buffers, whose effects sit at the character.
  static bool IsReboundBuffer(int bufferID) { return bufferID >= 126 && bufferID <= 130; }

 protected:
  // The player's and the NPC's buffer reports: the effect is played on the
  // battle screen (rebound effects at the hit point) and taken off when the
  // buffer dies.
  void ShowBufferEffect(const TRefCountPtr<CSkillBuffer>& buffer);
  void HideBufferEffect(const TRefCountPtr<CSkillBuffer>& buffer);
};
