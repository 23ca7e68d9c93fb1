// Skill targets and their buffers. A buffer is a row of the buffer table made
// into an object: a lifetime (seconds, uses, or counted by its holder) and up
// to two actions that fire when a condition is executed on the holder.
//
// Lifetimes: a target holds one reference on each of its buffers; a buffer
// owns its actions and its effect (TRefCountPtr). The holder is named by CRID
// only, so a buffer never keeps its target alive.
#pragma once

#include <cstdint>
#include <list>

#include "SceneObject.h"
#include "TRefCountPtr.h"
#include "engine/geometry.h"
#include "engine/ref.h"

class CBufferAction;
class CEffectObject;

// The moment at which an action fires.
enum ENUM_ActionCondition {
  eAC_Activate = 0,
  eAC_ReboundHit = 1,
  eAC_JewelErased = 5,
  eAC_Deactivate = 8,
  eAC_PlayerRevive = 9,
  eAC_NpcDied = 10,
  eAC_CoinJewels = 11,
  eAC_AttackJewels = 12,
  eAC_MagicJewels = 13,
};

class CSkillBuffer : public engine::Ref {
 public:
  // Holding the only reference, or null when the row cannot be built.
  static TRefCountPtr<CSkillBuffer> CreateInstance(uint32_t holderCRID, int bufferID);
  ~CSkillBuffer() override;

  bool Build(uint32_t holderCRID, int bufferID);
  // Runs the actions whose condition matches; false when one of them failed.
  bool Exec(ENUM_ActionCondition condition, uint32_t targetCRID, int count);
  // Called by the holder once per frame.
  void update(float dt);
  void updateBuffDuration();
  void OnDeactive();
  TRefCountPtr<CEffectObject> GetActiveEffect() const;

  int m_nID = -1;
  uint32_t m_dwHolderCRID = kInvalidCRID;
  int m_nRoundType = 0;
  bool m_bActive = false;
  int m_nLife = 0;
  int m_nDurationType = -1;
  float m_fDuration = 0;
  TRefCountPtr<CEffectObject> m_pActiveEffect;
  TRefCountPtr<CBufferAction> m_pAction[2];
  bool m_bStarted = false;

 private:
  CSkillBuffer();
};

class CSkillTarget : public CSceneObj {
 public:
  CSkillTarget();
  ~CSkillTarget() override;

  // World position where bullets and effects meet this target.
  virtual bool GetBulletHitPoint(engine::Vec2& pt);
  virtual void update(float dt);
  virtual void OnBufferActive(TRefCountPtr<CSkillBuffer> buffer);
  virtual void OnBufferDie(TRefCountPtr<CSkillBuffer> buffer);

  // Replaces a held buffer of the same ID; false when the buffer cannot be built.
  bool AddBuffer(int bufferID);
  // -1 removes every buffer. No deactivation actions run.
  bool RemoveBuffer(int bufferID);
  bool FindBuffer(int bufferID) const;
  // targetCRID kInvalidCRID stands for each buffer's own holder.
  bool Exec(ENUM_ActionCondition condition, uint32_t targetCRID, int count);
  void updateBuffDuration(int bufferID);

  std::list<TRefCountPtr<CSkillBuffer>> m_lstBuffer;
  std::list<TRefCountPtr<CSkillBuffer>> m_lstNewBuffer;
};
