/*
 * Turns one action-table row into a runnable step of the battle. CBufferAction::Build reads the
 * condition, operation type and parameter, creates the matching operation and may load an effect;
 * Exec then shows that effect at the target and hands target and count to the operation. The count
 * matters just to the damage, coin and MP accounts, which multiply it by the parameter. Fixed
 * targets are copied during Build, so the process-wide CRIDs must be set before it.
 */
#include "BufferAction.h"

#include "Bullet.h"
#include "Character.h"
#include "EffectObject.h"
#include "GameTables.h"
#include "JewelPanel.h"
#include "Notify.h"
#include "StageService.h"
#include "engine/log.h"

bool CActionOperationBase::Exec(uint32_t, int) { return true; }

bool CModifyHP::Exec(uint32_t t, int) {
  SNotifyModifyHP(TargetOr(t), m_fParam).SendNofity();
  return true;
}

bool CModifyMP::Exec(uint32_t t, int) {
  SNotifyModifyMP(t, m_fParam).SendNofity();
  return true;
}

bool CModifyAttackGain::Exec(uint32_t, int) {
  // Always the fixed target, even when it was unset at build time.
  SNotifyAttackGain(m_dwTargetCRID, m_fParam).SendNofity();
  return true;
}

bool CDestroyJewel::Exec(uint32_t t, int) {
  CJewelPanel* board = gJewelPanelForBullet.get();
  if (!board) return true;
  TRefCountPtr<CJewel>& jewel = board->GetJewel(t);
  if (!jewel) return true;
  // The record joins the board's list before the notification goes out, so whoever handles it can
  // already find the cell. Its matrix stays empty here, because InitMatrix is not called.
  CDestroyJewelData* data = new CDestroyJewelData(t);
  board->ConvertPointToCellCoord(jewel->getPosition(), &data->m_nX, &data->m_nY);
  board->m_vecDestroyJewelData.push_back(data);
  SNotifyDestroyJewel(t, m_fParam).SendNofity();
  return true;
}

bool CReboundAttack::Exec(uint32_t t, int) {
  SNotifyReboundAttack(m_dwTargetCRID != kInvalidCRID ? m_dwTargetCRID : t).SendNofity();
  return true;
}

bool CModifyPercentHP::Exec(uint32_t t, int) {
  // The maximum is read when the action runs, not when it is built: 0.2 with a maximum of 500
  // gives +100.
  SNotifyModifyHP(t, m_fParam * gLocalPlayerMaxHP).SendNofity();
  return true;
}

// Settles one hit. A t other than the local player's CRID counts as the NPC, and the opposite side
// is the attacker. With a negative parameter the attacker's attack and gain deepen the damage: n
// 3, parameter -10, attack 5 and gain 2 give -30 - 5 - 2 = -37. An attacker that is not found adds
// nothing.
bool CDamageAccounts::Exec(uint32_t t, int n) {
  bool victimIsPlayer = (t == gLocalPlayerCRID);
  uint32_t victimCRID = victimIsPlayer ? gLocalPlayerCRID : gNpcCRID;
  uint32_t attackerCRID = victimIsPlayer ? gNpcCRID : gLocalPlayerCRID;
  float attack = 0, gain = 0;
  if (CCharacter* attacker = FindSceneObj<CCharacter>(attackerCRID)) {
    attack = static_cast<float>(attacker->m_nAttack);
    gain = attacker->m_fAttackGain;
  }
  float amount = static_cast<float>(n) * m_fParam - attack - gain;
  if (CCharacter* victim = FindSceneObj<CCharacter>(victimCRID)) {
    // The call must come first: it frees a used-up record and returns false, so m_pRebound is only
    // read while it exists. With an ID of -1 no skill is stored yet, and the hit counts in full.
    if (victim->IsUseReboundAttackSkill() && victim->m_pRebound->m_nSkillID != -1) {
      amount = 0;
      victim->m_pRebound->m_nCount -= 1;
    }
  }
  SNotifyModifyHP(victimCRID, amount).SendNofity();
  CStageService* stage = CSingleton<CStageService>::g_pSingleton;
  // A blocked hit has amount 0 and healing is above 0, so neither posts coins; -37 posts 37 or 74,
  // depending on the factor.
  if (stage && stage->getGameMode() == ITEM_MODE_CHALLENGE && amount < 0) {
    float factor = _gold_kre != 0 ? 1.0f : 2.0f;
    SNotifyModifyCoin(victimCRID, -amount * factor).SendNofity();
  }
  return true;
}

bool CModifyCoin::Exec(uint32_t t, int n) {
  SNotifyModifyCoin(t, static_cast<float>(n) * m_fParam).SendNofity();
  return true;
}

bool CMPAccounts::Exec(uint32_t, int n) {
  float gain = 0;
  if (CCharacter* player = FindSceneObj<CCharacter>(m_dwTargetCRID)) gain = player->m_fMPGain;
  // The gain is added once per call, not per count: n 4, parameter 2 and gain 1 give 9.
  SNotifyModifyMP(m_dwTargetCRID, static_cast<float>(n) * m_fParam + gain).SendNofity();
  return true;
}

bool CModifyMPGain::Exec(uint32_t, int) {
  SNotifyMPGain(m_dwTargetCRID, m_fParam).SendNofity();
  return true;
}

bool CReboundAttackCreate::Exec(uint32_t t, int) {
  // Only the two characters of the running battle carry rebound records.
  if (t == kInvalidCRID || (t != gLocalPlayerCRID && t != gNpcCRID)) return true;
  CCharacter* who = FindSceneObj<CCharacter>(t);
  if (!who) return true;
  // The new record starts with no skill and one rebound fewer than the table value: 3 stores 2,
  // and 1 stores 0, which the next IsUseReboundAttackSkill call frees.
  CReboundAttackData* data = new CReboundAttackData();
  data->m_nSkillID = -1;
  data->m_nCount = m_nCount - 1;
  who->SetReboundAttackData(data);
  return true;
}

// ------------------------------------------------------------------ CBufferAction

CBufferAction::CBufferAction() = default;
CBufferAction::~CBufferAction() { delete m_pOperation; }

bool CBufferAction::Build(int actionID) {
  CFSDExcelTable* table = GetActionTable();
  int row = table->FindLn(0, actionID);
  if (row < 0) {
    ENGINE_LOGE("Can't find action (ID = %d) in table!", actionID);
    return false;
  }
  int condition = -1;
  table->Get(row, CActionTable::Condition, condition, -1);
  if (condition == -1) {
    ENGINE_LOGE("Invalid condition type for action (ID = %d)", actionID);
    return false;
  }
  m_eCondition = static_cast<ENUM_ActionCondition>(condition);
  int type = -1;
  float param = 0;
  table->Get(row, CActionTable::OperationType, type, -1);
  table->Get(row, CActionTable::Param, param, 0.0f);
  m_nOperationType = type;
  CActionOperationBase* op = nullptr;
  switch (type) {
    case 0:
      op = new CModifyHP();
      break;
    case 1:
      op = new CModifyMP();
      break;
    case 2:
      op = new CModifyAttackGain(gOwnerCRID);
      break;
    case 5:
      op = new CDestroyJewel();
      break;
    case 6:
      op = new CReboundAttack();
      break;
    case 7:
      op = new CModifyHP(gLocalPlayerCRID);
      break;
    case 8:
      op = new CModifyHP(gNpcCRID);
      break;
    case 9:
      op = new CModifyPercentHP(gLocalPlayerCRID);
      break;
    case 13:
      op = new CDamageAccounts();
      break;
    case 14:
      op = new CModifyCoin(gLocalPlayerCRID);
      break;
    case 15:
      op = new CMPAccounts(gLocalPlayerCRID);
      break;
    case 16:
      op = new CModifyMPGain(gLocalPlayerCRID);
      break;
    case 17:
      op = new CReboundAttackCreate();
      break;
    default:
      engine::logAssert(nullptr, "SkillBufferAction", "Build", 311);
      ENGINE_LOGE("Invalid operation type (%d) for action (ID = %d)", type, actionID);
      return false;
  }
  // An unknown type has already returned, leaving an earlier operation in place.
  delete m_pOperation;
  m_pOperation = op;
  m_pOperation->Init(param);
  int effectID = -1;
  table->Get(row, CActionTable::EffectID, effectID, -1);
  if (effectID != -1) m_pEffect = CEffectObject::CreateInstance(effectID, false);
  return true;
}

// The effect is optional: with no target, hit point or layer it is skipped and the operation still
// runs. An action without an operation reports true.
bool CBufferAction::Exec(uint32_t targetCRID, int count) {
  if (!m_pOperation) return true;
  if (m_pEffect) {
    engine::Vec2 pt;
    CSkillTarget* target = FindSceneObj<CSkillTarget>(targetCRID);
    CBulletManager* layer = CSingleton<CBulletManager>::g_pSingleton;
    if (target && target->GetBulletHitPoint(pt) && layer) {
      // The hit point is in world space; the effect is shown in the layer's.
      m_pEffect->setPosition(layer->convertToNodeSpace(pt));
      m_pEffect->Play();
      // The layer drops the effect once it has stopped, so a later run has to add it again.
      if (m_pEffect->getParent() != layer) layer->AddEffectObject(m_pEffect);
    }
  }
  return m_pOperation->Exec(targetCRID, count);
}

// ------------------------------------------------------------------ CDestroyJewelData

void CDestroyJewelData::InitMatrix(int pattern) {
  int w = 0, h = 0;
  switch (pattern) {
    case 3:
      w = h = 3;
      break;
    case 4:
      w = h = 4;
      break;
    case 5:
      w = 1;
      h = 3;
      break;
    default:
      return;
  }
  // An unknown pattern has already returned, so an earlier matrix survives it. Pattern 4 gives 16
  // cells of 1, pattern 5 gives 3.
  delete[] m_pMatrix;
  m_nWidth = w;
  m_nHeight = h;
  m_pMatrix = new int[w * h];
  for (int i = 0; i < w * h; ++i) m_pMatrix[i] = 1;
}
