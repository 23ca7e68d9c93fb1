// Scene identifiers (CRIDs). Every object a bullet, buffer or notification can
// aim at is a CSceneObj and gets a CRID from the one registry, counted up from
// 0 for the whole process and never reused. Battle code names targets by CRID
// and looks them up when it needs them, so a destroyed or re-registered target
// is simply not found.
//
// Lifetimes: the registry is created at launch and lives until teardown; it
// holds no reference on the objects it lists (each object registers itself on
// construction and unregisters on destruction).
#pragma once

#include <cstdint>
#include <map>

#include "Singleton.h"
#include "TRefCountPtr.h"
#include "Uncopyable.h"
#include "engine/ref.h"

constexpr uint32_t kInvalidCRID = 0xFFFFFFFFu;

class CSceneObj : private Uncopyable {
 public:
  CSceneObj();
  virtual ~CSceneObj();

  uint32_t m_dwCRID = kInvalidCRID;
};

class CSceneObjectManager : public CSingleton<CSceneObjectManager>, public engine::Ref {
 public:
  // The registry holding its only reference; it becomes the singleton.
  static TRefCountPtr<CSceneObjectManager> CreateInstance();
  ~CSceneObjectManager() override;

  void RegisterSceneObj(CSceneObj* obj);
  // False only when obj had no CRID.
  bool UnregisterSceneObj(CSceneObj* obj);
  // A fresh CRID: whatever still names the old one no longer finds obj.
  void ReRegisterSceneObj(CSceneObj* obj);
  // Null for an unknown or stale CRID.
  CSceneObj* GetSceneObj(uint32_t crid) const;
  size_t GetSceneObjCount() const { return m_mapSceneObj.size(); }

  // The next CRID to give out; only RegisterSceneObj changes it.
  static uint32_t m_dwEmptyCRID;

 private:
  CSceneObjectManager() = default;
  std::map<uint32_t, CSceneObj*> m_mapSceneObj;
};

// The running battle's identifiers, kInvalidCRID outside a battle. The battle
// screen sets the first three; a bullet aimed at the screen sets the owner.
extern uint32_t gLocalPlayerCRID;
extern uint32_t gNpcCRID;
extern uint32_t gSceneCRID;
extern uint32_t gOwnerCRID;
// The player's maximum HP while a battle screen is shown, else 0.
extern float gLocalPlayerMaxHP;

// The registered object with that CRID converted to T, or null.
template <class T>
T* FindSceneObj(uint32_t crid) {
  CSceneObjectManager* mgr = CSingleton<CSceneObjectManager>::g_pSingleton;
  if (!mgr) return nullptr;
  return dynamic_cast<T*>(mgr->GetSceneObj(crid));
}
