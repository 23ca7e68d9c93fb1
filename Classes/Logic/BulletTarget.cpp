/*
 * Each slot converts its marker node's origin to world space on every call, so the point follows
 * the node; without a marker, pt stays untouched.
 */
#include "BulletTarget.h"

#include "engine/log.h"

bool CCoinSlot::GetBulletHitPoint(engine::Vec2& pt) {
  if (!m_pNode) {
    engine::logAssert(nullptr, "BulletTarget", "GetBulletHitPoint", 39);
    return false;
  }
  pt = m_pNode->convertToWorldSpace(engine::Vec2(0, 0));
  return true;
}

bool CMagicSlot::GetBulletHitPoint(engine::Vec2& pt) {
  if (!m_pNode) {
    engine::logAssert(nullptr, "BulletTarget", "GetBulletHitPoint", 16);
    return false;
  }
  pt = m_pNode->convertToWorldSpace(engine::Vec2(0, 0));
  return true;
}
