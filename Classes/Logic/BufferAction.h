// Buffer actions: one row of the action table each, the condition it fires
// under and an operation. Operations do the battle arithmetic (damage,
// healing, mana, gains, coins, jewel destruction, rebounds) and never change a
// character themselves: each posts a notification that the battle screen
// applies, so every change passes through one observer.
//
// Lifetimes: a buffer owns its actions (TRefCountPtr); an action owns its
// operation and its effect. A fixed target is the process-wide CRID copied
// when the action is built.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "ModeValues.h"  // _gold_kre, the double-coins choice of the item screen
#include "ObjectFromTableRow.h"
#include "SceneObject.h"
#include "SkillTarget.h"
#include "TRefCountPtr.h"

class CEffectObject;

class CActionOperationBase {
 public:
  virtual ~CActionOperationBase() = default;
  virtual bool Init(float param) = 0;
  virtual bool Exec(uint32_t targetCRID, int count);
};

class CTargetParamOperation : public CActionOperationBase {
 public:
  explicit CTargetParamOperation(uint32_t fixedTarget = kInvalidCRID)
      : m_dwTargetCRID(fixedTarget) {}
  bool Init(float param) override {
    m_fParam = param;
    return true;
  }
  // The fixed target when there is one, else the CRID the action runs on.
  uint32_t TargetOr(uint32_t t) const {
    return m_dwTargetCRID != kInvalidCRID ? m_dwTargetCRID : t;
  }

  uint32_t m_dwTargetCRID;
  float m_fParam = 0;
};

class CModifyHP : public CTargetParamOperation {
 public:
  using CTargetParamOperation::CTargetParamOperation;
  bool Exec(uint32_t t, int n) override;
};

class CModifyMP : public CActionOperationBase {
 public:
  bool Init(float param) override {
    m_fParam = param;
    return true;
  }
  bool Exec(uint32_t t, int n) override;
  float m_fParam = 0;
};

class CModifyAttackGain : public CTargetParamOperation {
 public:
  using CTargetParamOperation::CTargetParamOperation;
  bool Exec(uint32_t t, int n) override;
};

class CDestroyJewel : public CTargetParamOperation {
 public:
  using CTargetParamOperation::CTargetParamOperation;
  bool Exec(uint32_t t, int n) override;
};

class CReboundAttack : public CActionOperationBase {
 public:
  bool Init(float) override { return true; }
  bool Exec(uint32_t t, int n) override;
  uint32_t m_dwTargetCRID = kInvalidCRID;
};

// Heals (or hurts) by a fraction of the player's maximum HP, on the CRID it runs on.
class CModifyPercentHP : public CTargetParamOperation {
 public:
  using CTargetParamOperation::CTargetParamOperation;
  bool Exec(uint32_t t, int n) override;
};

class CDamageAccounts : public CTargetParamOperation {
 public:
  using CTargetParamOperation::CTargetParamOperation;
  bool Exec(uint32_t t, int n) override;
};

class CModifyCoin : public CTargetParamOperation {
 public:
  using CTargetParamOperation::CTargetParamOperation;
  bool Exec(uint32_t t, int n) override;
};

class CMPAccounts : public CTargetParamOperation {
 public:
  using CTargetParamOperation::CTargetParamOperation;
  bool Exec(uint32_t t, int n) override;
};

class CModifyMPGain : public CTargetParamOperation {
 public:
  using CTargetParamOperation::CTargetParamOperation;
  bool Exec(uint32_t t, int n) override;
};

class CReboundAttackCreate : public CActionOperationBase {
 public:
  bool Init(float param) override {
    // Toward zero; a table value beyond an int (or NaN) must not wrap into
    // endless rebounds, and the count minus one must still fit.
    double p = std::isnan(param) ? 0.0 : static_cast<double>(param);
    m_nCount = static_cast<int>(std::clamp(p, double(INT_MIN) + 1, double(INT_MAX)));
    return true;
  }
  bool Exec(uint32_t t, int n) override;
  int m_nCount = 0;
};

class CBufferAction : public CObjectFromTableRow<CBufferAction, int, engine::Ref> {
 public:
  CBufferAction();
  ~CBufferAction() override;
  bool Build(int actionID);
  bool Exec(uint32_t targetCRID, int count);

  ENUM_ActionCondition m_eCondition = eAC_Activate;
  int m_nOperationType = -1;
  CActionOperationBase* m_pOperation = nullptr;  // owned
  TRefCountPtr<CEffectObject> m_pEffect;
};

// A pending area destroy around one jewel; owned by the board's list.
class CDestroyJewelData {
 public:
  explicit CDestroyJewelData(uint32_t crid) : m_dwCRID(crid) {}
  ~CDestroyJewelData() { delete[] m_pMatrix; }
  CDestroyJewelData(const CDestroyJewelData&) = delete;
  CDestroyJewelData& operator=(const CDestroyJewelData&) = delete;

  // 3: 3 x 3, 4: 4 x 4, 5: a column 1 wide and 3 high; other patterns leave the record empty.
  void InitMatrix(int pattern);

  uint32_t m_dwCRID;
  int m_nX = 0;
  int m_nY = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int* m_pMatrix = nullptr;  // m_nWidth x m_nHeight, owned
};

// A character's rebound: the skill to send back (-1 until one hits) and the rebounds left.
struct CReboundAttackData {
  int m_nSkillID = -1;
  int m_nCount = 0;
};
