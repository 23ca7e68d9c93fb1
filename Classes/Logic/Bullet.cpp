/*
 * Carries a shot from its start point to its target. FireBullet builds a bullet from its table row
 * and adds it to the layer; update then moves a flying bullet towards the target's current hit
 * point, and one that has arrived dies on its next update. Dying posts the hit, gives the target
 * the buffer, hands a flight effect that is still fading to the layer and removes the bullet. The
 * layer's own update drops such effects once they have stopped.
 */
#include "Bullet.h"

#include <cmath>

#include "GameTables.h"
#include "JewelPanel.h"
#include "Notify.h"
#include "SceneObject.h"
#include "SkillTarget.h"
#include "engine/log.h"

engine::Vec2 PointAdd(const engine::Vec2& a, const engine::Vec2& b) {
  return {a.x + b.x, a.y + b.y};
}
engine::Vec2 PointSub(const engine::Vec2& a, const engine::Vec2& b) {
  return {a.x - b.x, a.y - b.y};
}
engine::Vec2 PointMult(const engine::Vec2& a, float s) { return {a.x * s, a.y * s}; }

// (3, 4) becomes (0.6, 0.8). The length test avoids dividing by almost zero.
engine::Vec2 Normalize(const engine::Vec2& p) {
  float sq = p.x * p.x + p.y * p.y;
  if (sq > 0) {
    float len = std::sqrt(sq);
    if (len > 0.00001f) return {p.x / len, p.y / len};
  }
  return p;
}

// ------------------------------------------------------------------ CBullet

CBullet::CBullet() = default;
CBullet::~CBullet() = default;

bool CBullet::Build(int bulletID, uint32_t ownerCRID, const engine::Vec2& startWorld,
                    uint32_t targetCRID) {
  CFSDExcelTable* table = GetBulletTable();
  int row = table->FindLn(0, bulletID);
  if (row < 0) {
    engine::logAssert(nullptr, "Bullet", "Build", 39);
    return false;
  }
  m_nBulletID = bulletID;
  int targetType = -1;
  table->Get(row, CBulletTable::TargetType, targetType, -1);
  switch (targetType) {
    case 1:
      m_dwTargetCRID = ownerCRID;
      break;
    case 2:
      m_dwTargetCRID = targetCRID;
      break;
    case 3: {
      // Area destroys keep their centre far enough from the edges to fit.
      int mx = 0, my = 0;
      if (bulletID == 3 || (bulletID >= 45 && bulletID <= 48)) {
        mx = my = 1;
      } else if (bulletID == 116) {
        my = 1;
      }
      uint32_t jewel =
          gJewelPanelForBullet ? gJewelPanelForBullet->GetRandomBoomJewel(mx, my) : kInvalidCRID;
      if (jewel == kInvalidCRID) {
        engine::logAssert(nullptr, "Bullet", "Build", 79);
        return false;
      }
      m_dwTargetCRID = jewel;
      break;
    }
    case 4:
      m_dwTargetCRID = gSceneCRID;
      // Process-wide, so the last bullet of this kind wins; CBufferAction::Build copies it as the
      // target of an attack-gain action.
      gOwnerCRID = ownerCRID;
      break;
    default:
      engine::logAssert(nullptr, "Bullet", "Build", 91);
      return false;
  }
  CBulletManager* layer = CSingleton<CBulletManager>::g_pSingleton;
  setPosition(layer ? layer->convertToNodeSpace(startWorld) : startWorld);
  int flyType = -1;
  table->Get(row, CBulletTable::FlyType, flyType, -1);
  if (flyType == 1) {
    // Lands on the first update, not here: Die takes the bullet off its parent, and FireBullet
    // adds it only after Build returns.
    m_nState = STATE_ARRIVED;
  } else if (flyType == 2) {
    m_nState = STATE_FLYING;
    int effectID = -1;
    table->Get(row, CBulletTable::FlyEffectID, effectID, -1);
    if (effectID >= 0) {
      m_pEffect = CEffectObject::CreateInstance(effectID, true);
      if (m_pEffect) addChild(m_pEffect.get());
    }
    table->Get(row, CBulletTable::Speed, m_fSpeed, 0.0f);
  } else {
    engine::logAssert(nullptr, "Bullet", "Build", 130);
    return false;
  }
  scheduleUpdate();
  return true;
}

void CBullet::update(float dt) {
  if (m_nState == STATE_FLYING) {
    engine::Vec2 hit;
    CSkillTarget* target = FindSceneObj<CSkillTarget>(m_dwTargetCRID);
    // A vanished target leaves the last known point: the bullet lands where it was.
    if (target && target->GetBulletHitPoint(hit))
      m_ptTarget = getParent() ? getParent()->convertToNodeSpace(hit) : hit;
    engine::Vec2 d = PointSub(m_ptTarget, getPosition());
    float s = dt * m_fSpeed;
    // Squared lengths spare a root, and snapping to the target prevents overshoot: at speed 300
    // and dt 0.1 the step is 30, so a distance of 25 lands on the point while 50 moves 30 closer.
    if (s * s >= d.x * d.x + d.y * d.y) {
      setPosition(m_ptTarget);
      m_nState = STATE_ARRIVED;
    } else {
      setPosition(PointAdd(getPosition(), PointMult(Normalize(d), s)));
    }
  } else if (m_nState == STATE_ARRIVED) {
    Die();
  }
}

// The steps depend on their order. State and schedule are cleared first, so no further update can
// land the bullet twice. The target is looked up after the hit event, so one that has gone by then
// simply gets no buffer.
void CBullet::Die() {
  TRefCountPtr<CBullet> keep(this);  // removal from the layer may drop the last reference
  m_nState = STATE_IDLE;
  unscheduleUpdate();
  GameEvents::PostBulletHit(m_dwTargetCRID);
  CFSDExcelTable* table = GetBulletTable();
  int row = table->FindLn(0, m_nBulletID);
  if (row < 0) {
    engine::logAssert(nullptr, "Bullet", "Die", 193);
  } else {
    int bufferID = -1;
    table->Get(row, CBulletTable::BufferID, bufferID, -1);
    if (bufferID != -1) {
      if (GetBufferTable()->FindLn(0, bufferID) < 0) {
        ENGINE_LOGE("Can't find buffer (%d) in table.", bufferID);
      } else if (CSkillTarget* target = FindSceneObj<CSkillTarget>(m_dwTargetCRID)) {
        target->AddBuffer(bufferID);
      }
    }
  }
  if (m_pEffect) {
    CBulletManager* layer = CSingleton<CBulletManager>::g_pSingleton;
    if (m_pEffect->IsStoped() || !layer) {
      m_pEffect->removeFromParent();
    } else {
      // Ends emission but lets live particles fade. The move has to come before the bullet leaves
      // the layer, because AddEffectObject works out the screen position through the effect's
      // parent.
      m_pEffect->Stop(false);
      layer->AddEffectObject(m_pEffect);
    }
    m_pEffect = nullptr;
  }
  removeFromParent();
}

// ------------------------------------------------------------------ CBulletManager

CBulletManager::CBulletManager() = default;
CBulletManager::~CBulletManager() = default;

TRefCountPtr<CBulletManager> CBulletManager::CreateInstance() {
  CBulletManager* layer = new CBulletManager();
  layer->scheduleUpdate();
  return TRefCountPtr<CBulletManager>::Attach(layer);
}

TRefCountPtr<CBullet> CBulletManager::FireBullet(int bulletID, uint32_t ownerCRID,
                                                 const engine::Vec2& startWorld,
                                                 uint32_t targetCRID) {
  TRefCountPtr<CBullet> bullet = TRefCountPtr<CBullet>::Attach(new CBullet());
  if (bullet->Build(bulletID, ownerCRID, startWorld, targetCRID)) addChild(bullet.get());
  return bullet;
}

bool CBulletManager::AddEffectObject(TRefCountPtr<CEffectObject> effect) {
  if (!effect) return true;
  if (effect->getParent() == this) return true;
  // Read before the parent changes, then taken from the old parent's space through world space
  // into the layer's. An effect without a parent must already have its position in the layer's
  // space, as CBufferAction::Exec sets it.
  engine::Vec2 pos = effect->getPosition();
  if (engine::Node* parent = effect->getParent()) {
    pos = convertToNodeSpace(parent->convertToWorldSpace(pos));
    effect->removeFromParentAndCleanup(false);
  }
  addChild(effect.get());
  bool listed = false;
  // An effect can be listed and yet sit under another parent, so the list is searched to avoid a
  // second entry.
  for (const auto& e : m_lstEffect) listed = listed || e == effect;
  if (!listed) m_lstEffect.push_back(effect);
  if (getChildrenCount() >= 50) engine::logAssert(nullptr, "BulletManager", "AddEffectObject", 52);
  effect->setPosition(pos);
  return true;
}

void CBulletManager::update(float dt) {
  m_fCheckTime -= dt;
  if (m_fCheckTime > 0) return;
  // The rest of a long frame is not carried over: a dt of 0.25 gives one sweep, not two.
  m_fCheckTime = 0.1f;
  if (m_lstEffect.size() >= 50) engine::logAssert(nullptr, "BulletManager", "update", 66);
  for (auto it = m_lstEffect.begin(); it != m_lstEffect.end();) {
    if ((*it)->IsStoped()) {
      // An effect moved to another parent is only unlisted. The list's reference keeps the effect
      // alive through removeChild, so erasing comes last.
      if ((*it)->getParent() == this) removeChild(it->get(), true);
      it = m_lstEffect.erase(it);
    } else {
      ++it;
    }
  }
}
