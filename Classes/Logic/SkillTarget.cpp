/*
 * Creates buffers from table rows, runs their actions on matching conditions and drops them once
 * they expire. A target lists a new buffer twice: in m_lstBuffer while it is held, and in
 * m_lstNewBuffer until its activation has been announced. Expiry takes two steps: the buffer sets
 * its life to 0 and runs its deactivation actions, then the target's update unlists it and calls
 * OnBufferDie. Actions can call back into the target, so the loops work on copies or hold an extra
 * reference.
 */
#include "SkillTarget.h"

#include <vector>

#include "BufferAction.h"
#include "EffectObject.h"
#include "GameTables.h"
#include "engine/log.h"

// ------------------------------------------------------------------ CSkillBuffer

CSkillBuffer::CSkillBuffer() = default;
CSkillBuffer::~CSkillBuffer() = default;

TRefCountPtr<CEffectObject> CSkillBuffer::GetActiveEffect() const { return m_pActiveEffect; }

TRefCountPtr<CSkillBuffer> CSkillBuffer::CreateInstance(uint32_t holderCRID, int bufferID) {
  CSkillBuffer* b = new CSkillBuffer();
  if (!b->Build(holderCRID, bufferID)) {
    // A new buffer starts with one reference: release destroys it after a failed build, while
    // Attach below takes that reference over.
    b->release();
    return TRefCountPtr<CSkillBuffer>();
  }
  return TRefCountPtr<CSkillBuffer>::Attach(b);
}

bool CSkillBuffer::Build(uint32_t holderCRID, int bufferID) {
  CFSDExcelTable* table = GetBufferTable();
  int row = table->FindLn(0, bufferID);
  if (row < 0) {
    ENGINE_LOGE("Can't find buffer (ID = %d) in buffer table.", bufferID);
    return false;
  }
  int roundType = -1;
  table->Get(row, CBufferTable::RoundType, roundType, -1);
  if (roundType == -1) {
    ENGINE_LOGE("Invalid buffer round type, failed to create buffer (ID = %d)", bufferID);
    return false;
  }
  m_nLife = 1;
  // Type 0 is active from the start. Type 1 starts inactive, and update passes over it for as long
  // as m_bActive is false.
  if (roundType == 0) {
    m_bActive = true;
  } else if (roundType == 1) {
    m_bActive = false;
  } else {
    ENGINE_LOGE("Invalid round type(%d) in buffer (ID = %d)", roundType, bufferID);
    return false;
  }
  m_nRoundType = roundType;
  int durationType = -1;
  table->Get(row, CBufferTable::DurationType, durationType, -1);
  if (durationType == -1) {
    ENGINE_LOGE("Invalid duration type (%d) in buffer (ID = %d)", durationType, bufferID);
    return false;
  }
  m_nDurationType = durationType;
  table->Get(row, CBufferTable::Duration, m_fDuration, 0.0f);
  int effectID = -1;
  table->Get(row, CBufferTable::EffectID, effectID, -1);
  if (effectID != -1) m_pActiveEffect = CEffectObject::CreateInstance(effectID, true);
  const int actionColumns[2] = {CBufferTable::ActionID1, CBufferTable::ActionID2};
  for (int i = 0; i < 2; ++i) {
    int actionID = -1;
    table->Get(row, actionColumns[i], actionID, -1);
    // A column of -1 leaves the slot null, and Exec skips it.
    if (actionID != -1) m_pAction[i] = CBufferAction::CreateInstance(actionID);
  }
  m_nID = bufferID;
  m_dwHolderCRID = holderCRID;
  m_bStarted = false;
  return true;
}

bool CSkillBuffer::Exec(ENUM_ActionCondition condition, uint32_t targetCRID, int count) {
  if (targetCRID == kInvalidCRID) targetCRID = m_dwHolderCRID;
  // Observers run inside the actions; keep the buffer alive even if its holder drops it.
  TRefCountPtr<CSkillBuffer> keep(this);
  bool matched = false;
  for (int i = 0; i < 2; ++i) {
    TRefCountPtr<CBufferAction> action = m_pAction[i];
    if (!action || action->m_eCondition != condition) continue;
    matched = true;
    if (!action->Exec(targetCRID, count)) return false;
  }
  // Duration type 2 counts uses. One call costs one use even when both actions match, and a failed
  // action returns earlier and costs none. A duration of 3 reaches 0 on the third match, and the
  // next update expires the buffer.
  if (matched && m_nDurationType == 2) m_fDuration -= 1;
  return true;
}

void CSkillBuffer::update(float dt) {
  if (!m_bActive) return;
  TRefCountPtr<CSkillBuffer> keep(this);
  // Activation actions wait for the first update in which the buffer is active, and m_bStarted
  // keeps them from running again.
  if (!m_bStarted) {
    m_bStarted = true;
    Exec(eAC_Activate, kInvalidCRID, 1);
  }
  if (m_nDurationType == 0 && m_fDuration >= 0) m_fDuration -= dt;
  // An activation action may already have expired the buffer through its holder.
  if (m_fDuration <= 0 && m_nLife > 0) {
    m_nLife = 0;
    OnDeactive();
  }
}

// Takes off one count whatever the duration type: from 2, the first call leaves 1 and the second
// expires the buffer. It stays listed until the target's next update sees its life at 0.
void CSkillBuffer::updateBuffDuration() {
  if (m_fDuration >= 0) m_fDuration -= 1;
  if (m_fDuration <= 0) {
    m_nLife = 0;
    OnDeactive();
  }
}

void CSkillBuffer::OnDeactive() {
  if (!m_bActive) engine::logAssert(nullptr, "SkillBuffer", "OnDeactive", 256);
  // Exec does not look at m_bActive, so the deactivation actions still run after it is cleared.
  m_bActive = false;
  Exec(eAC_Deactivate, kInvalidCRID, 1);
}

// ------------------------------------------------------------------ CSkillTarget

CSkillTarget::CSkillTarget() = default;
CSkillTarget::~CSkillTarget() = default;

bool CSkillTarget::GetBulletHitPoint(engine::Vec2&) { return false; }
void CSkillTarget::OnBufferActive(TRefCountPtr<CSkillBuffer>) {}
void CSkillTarget::OnBufferDie(TRefCountPtr<CSkillBuffer>) {}

bool CSkillTarget::AddBuffer(int bufferID) {
  if (FindBuffer(bufferID)) RemoveBuffer(bufferID);
  TRefCountPtr<CSkillBuffer> buffer = CSkillBuffer::CreateInstance(m_dwCRID, bufferID);
  if (!buffer) return false;
  m_lstBuffer.push_back(buffer);
  m_lstNewBuffer.push_back(buffer);
  return true;
}

bool CSkillTarget::RemoveBuffer(int bufferID) {
  if (bufferID == -1) {
    std::list<TRefCountPtr<CSkillBuffer>> all;
    // The list is emptied before the callbacks, so an OnBufferDie that adds a buffer does not
    // disturb this loop.
    all.swap(m_lstBuffer);
    for (auto& b : all) OnBufferDie(b);
    return true;
  }
  for (auto it = m_lstBuffer.begin(); it != m_lstBuffer.end(); ++it) {
    if ((*it)->m_nID != bufferID) continue;
    // Keeps the buffer alive after erase drops the list's reference.
    TRefCountPtr<CSkillBuffer> b = *it;
    m_lstBuffer.erase(it);
    OnBufferDie(b);
    break;
  }
  return true;
}

bool CSkillTarget::FindBuffer(int bufferID) const {
  for (const auto& b : m_lstBuffer)
    if (b->m_nID == bufferID) return true;
  return false;
}

bool CSkillTarget::Exec(ENUM_ActionCondition condition, uint32_t targetCRID, int count) {
  // A snapshot: observers of the actions may add or remove buffers meanwhile.
  std::vector<TRefCountPtr<CSkillBuffer>> buffers(m_lstBuffer.begin(), m_lstBuffer.end());
  for (auto& b : buffers)
    if (!b->Exec(condition, targetCRID, count)) break;
  return true;
}

void CSkillTarget::updateBuffDuration(int bufferID) {
  for (auto& b : m_lstBuffer) {
    if (b->m_nID != bufferID) continue;
    // Expiry runs actions that may remove this buffer from the list. The extra reference keeps it
    // alive, and returning at once avoids stepping an iterator that may be gone.
    TRefCountPtr<CSkillBuffer> keep = b;
    keep->updateBuffDuration();
    return;
  }
}

void CSkillTarget::update(float dt) {
  if (m_lstBuffer.size() >= 50) engine::logAssert(nullptr, "SkillTarget", "update", 77);
  // Announces buffers that have become active; inactive ones wait here for a later update.
  for (auto it = m_lstNewBuffer.begin(); it != m_lstNewBuffer.end();) {
    if ((*it)->m_bActive) {
      TRefCountPtr<CSkillBuffer> b = *it;
      // Erased before the callback, so each entry is announced once.
      it = m_lstNewBuffer.erase(it);
      OnBufferActive(b);
    } else {
      ++it;
    }
  }
  std::vector<TRefCountPtr<CSkillBuffer>> buffers(m_lstBuffer.begin(), m_lstBuffer.end());
  std::list<TRefCountPtr<CSkillBuffer>> dead;
  for (auto& b : buffers) {
    b->update(dt);
    if (b->m_nLife >= 1) continue;
    // Searched by pointer, not ID, because an action may have removed the buffer or put another
    // with the same ID in its place. A buffer no longer listed is not reported again, as
    // RemoveBuffer has already called OnBufferDie for it.
    for (auto it = m_lstBuffer.begin(); it != m_lstBuffer.end(); ++it) {
      if (*it == b) {
        m_lstBuffer.erase(it);
        dead.push_back(b);
        break;
      }
    }
  }
  // Called after the loop, when the expired buffers have left the list.
  for (auto& b : dead) OnBufferDie(b);
}
