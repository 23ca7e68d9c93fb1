// Bullets and the projectile layer. A bullet is a node of the layer that
// lands at once or flies to its target's hit point; landing posts
// "Event_Game_Bullet_Hit" and gives the target the bullet's buffer. The layer
// also keeps effects that finished their job but still fade out, and sweeps
// the stopped ones ten times a second.
//
// Lifetimes: the layer holds its bullets and effects as children; a bullet
// holds its flight effect. The layer exists only while a battle screen is
// shown (the screen holds it); it is reached through
// CSingleton<CBulletManager>::g_pSingleton.
#pragma once

#include <cstdint>
#include <list>

#include "EffectObject.h"
#include "Singleton.h"
#include "TRefCountPtr.h"
#include "engine/geometry.h"
#include "engine/node.h"

engine::Vec2 PointAdd(const engine::Vec2& a, const engine::Vec2& b);
engine::Vec2 PointSub(const engine::Vec2& a, const engine::Vec2& b);
engine::Vec2 PointMult(const engine::Vec2& a, float s);
// Unit vector; a point of (almost) zero length comes back unchanged.
engine::Vec2 Normalize(const engine::Vec2& p);

class CBullet : public engine::Node {
 public:
  enum { STATE_FLYING = 0, STATE_ARRIVED = 1, STATE_IDLE = 2 };
  CBullet();
  ~CBullet() override;
  const char* typeName() const override { return "CBullet"; }

  bool Build(int bulletID, uint32_t ownerCRID, const engine::Vec2& startWorld, uint32_t targetCRID);
  void update(float dt) override;
  // The landing.
  void Die();

  int m_nBulletID = -1;
  uint32_t m_dwTargetCRID = 0xFFFFFFFFu;
  float m_fSpeed = 10.0f;
  TRefCountPtr<CEffectObject> m_pEffect;
  engine::Vec2 m_ptTarget;
  int m_nState = STATE_IDLE;
};

class CBulletManager : public CSingleton<CBulletManager>, public engine::Node {
 public:
  // The layer with its update scheduled, holding the only reference.
  static TRefCountPtr<CBulletManager> CreateInstance();
  ~CBulletManager() override;
  const char* typeName() const override { return "CBulletManager"; }

  // The bullet, built or not; only a built one joins the layer.
  TRefCountPtr<CBullet> FireBullet(int bulletID, uint32_t ownerCRID, const engine::Vec2& startWorld,
                                   uint32_t targetCRID);
  // Moves the effect onto the layer, keeping its place on the screen; always true.
  bool AddEffectObject(TRefCountPtr<CEffectObject> effect);
  void update(float dt) override;

  std::list<TRefCountPtr<CEffectObject>> m_lstEffect;
  float m_fCheckTime = 0.1f;

 private:
  CBulletManager();
};
